/*
 * Checks the conversions between vectors, azimuth and plunge, and rotation matrices that the
 * orientation code rests on. The expected values fix the conventions: x points east, y north and z
 * up, azimuth runs clockwise from north, plunge is positive downward, and angles are in radians.
 * Results are compared exactly where a special value must come out, and within a small tolerance
 * elsewhere.
 */
#include "orientation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarsel {
namespace {

constexpr double PI = 3.14159265358979323846;

void expect_vector_near(DirectionCosines v, double x, double y, double z, double tol = 1e-6)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(NormalizeVector, ShortVectorsBecomeNoDirection)
{
    struct Case {
        DirectionCosines in;
        DirectionCosines out;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1e-7f, 1e-7f, 1e-7f}, {0, 0, 0}}, // length 1.73e-7 is below 2^-22
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, 0, -2}, {0, 0, -1}},
    };
    // Exact comparison: a vector that is too short must become true zeros, and 3/5 and 4/5 must
    // round to the same floats as the literals.
    for (const Case& c : cases) {
        const DirectionCosines u = normalize_vector(c.in);
        EXPECT_EQ(u.x, c.out.x);
        EXPECT_EQ(u.y, c.out.y);
        EXPECT_EQ(u.z, c.out.z);
    }
}

TEST(VectorToAzimuthPlunge, CardinalDirections)
{
    struct Case {
        DirectionCosines v;
        float azimuth, plunge;
    };
    // West must come out as 3 pi/2, not -pi/2. Vertical and zero vectors have no azimuth of their
    // own, and for them the result is fixed at pi/2.
    const Case cases[] = {
        {{0, 1, 0}, 0.0f, 0.0f},
        {{1, 0, 0}, half_pi_f, 0.0f},
        {{0, -1, 0}, pi_f, 0.0f},
        {{-1, 0, 0}, float(3 * PI / 2), 0.0f},
        {{0, 0, -1}, half_pi_f, half_pi_f},
        {{0, 0, 1}, half_pi_f, -half_pi_f},
        {{0, 0, 0}, half_pi_f, 0.0f},
    };
    for (const Case& c : cases) {
        const AzimuthPlunge a = vector_to_azimuth_plunge(c.v);
        EXPECT_NEAR(a.azimuth, c.azimuth, 1e-6) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_NEAR(a.plunge, c.plunge, 1e-6) << c.v.x << " " << c.v.y << " " << c.v.z;
        // The azimuth range is half open: 0 is allowed and 2 pi is not, so a direction has just
        // one azimuth.
        EXPECT_GE(a.azimuth, 0.0f);
        EXPECT_LT(a.azimuth, two_pi_f);
    }
    // North is exactly azimuth 0, not 2 pi.
    EXPECT_EQ(vector_to_azimuth_plunge({0, 1, 0}).azimuth, 0.0f);
    EXPECT_EQ(vector_to_azimuth_plunge({0, 1, 0}).plunge, 0.0f);
}

TEST(AzimuthPlungeToVector, InvertsVectorToAzimuthPlunge)
{
    expect_vector_near(azimuth_plunge_to_vector({half_pi_f, 0}), 1, 0, 0);
    expect_vector_near(azimuth_plunge_to_vector({0, half_pi_f}), 0, 0, -1);
    // The sweep keeps clear of plunges of plus or minus pi/2, where the azimuth is lost and could
    // not come back, and of azimuths next to 0, where rounding could land just below 2 pi.
    for (float az = 0.05f; az < 6.2f; az += 0.7f)
        for (float pl = -1.5f; pl < 1.5f; pl += 0.4f) {
            const AzimuthPlunge back = vector_to_azimuth_plunge(azimuth_plunge_to_vector({az, pl}));
            EXPECT_NEAR(back.azimuth, az, 2e-6);
            EXPECT_NEAR(back.plunge, pl, 2e-6);
        }
}

TEST(ReverseAxis, TurnsHalfAWayAndWraps)
{
    // Half a turn is added to the azimuth and the plunge changes sign: pi/2 becomes 3 pi/2. In the
    // second case 3 pi/2 + pi = 5 pi/2 passes the full circle and wraps to pi/2.
    AzimuthPlunge r = reverse_axis({half_pi_f, float(-PI / 4)});
    EXPECT_NEAR(r.azimuth, 3 * PI / 2, 1e-6);
    EXPECT_NEAR(r.plunge, PI / 4, 1e-7);
    r = reverse_axis({float(3 * PI / 2), 0.1f});
    EXPECT_NEAR(r.azimuth, PI / 2, 1e-6);
    EXPECT_EQ(r.plunge, -0.1f);
}

TEST(EulerRotationMatrix, IdentityAndHorizontalSigma1)
{
    const RotationMatrix id = euler_rotation_matrix(0, 0, 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(id.m[i][j], i == j ? 1.0f : 0.0f);

    // With psi = 0 row 1 is horizontal with azimuth pi/2 - phi, and row 3
    // (sigma3) lies a quarter turn clockwise of it.
    const float theta = 2.5f, phi = 0.7f;
    // Theta has no effect on row 1 while psi is 0. For phi = 0.7 the azimuth of row 1 is 1.5708 -
    // 0.7 = 0.8708, and that of row 3 is 2.4416.
    const RotationMatrix r = euler_rotation_matrix(theta, phi, 0);
    expect_vector_near({r.m[0][0], r.m[0][1], r.m[0][2]}, std::cos(phi), std::sin(phi), 0);
    const AzimuthPlunge a1 = vector_to_azimuth_plunge({r.m[0][0], r.m[0][1], r.m[0][2]});
    const AzimuthPlunge a3 = vector_to_azimuth_plunge({r.m[2][0], r.m[2][1], r.m[2][2]});
    EXPECT_NEAR(a1.azimuth, PI / 2 - phi, 1e-6);
    EXPECT_NEAR(a3.azimuth, a1.azimuth + PI / 2, 1e-6);
}

TEST(HorizontalAngleDifference, SignedClockwiseTurn)
{
    // The sign follows the order of the arguments: from north to east is a positive quarter turn,
    // and from east to north a negative one.
    EXPECT_NEAR(horizontal_angle_difference(0, half_pi_f), PI / 2, 1e-6);
    // A turn of 2 pi/3 is more than a quarter turn and comes back as pi - 2 pi/3 = pi/3, still
    // positive.
    EXPECT_NEAR(horizontal_angle_difference(0, float(2 * PI / 3)), PI / 3, 1e-6);
    EXPECT_NEAR(horizontal_angle_difference(half_pi_f, 0), -PI / 2, 1e-6);
}

TEST(PlanePole, DownwardNormal)
{
    // The pole's azimuth is the first angle plus pi, and its plunge is pi/2 minus the second. A
    // horizontal plane thus gives a pole straight down, and a vertical plane facing east gives a
    // horizontal pole toward the west.
    AzimuthPlunge p = plane_pole({0, 0});
    EXPECT_EQ(p.azimuth, pi_f);
    EXPECT_EQ(p.plunge, half_pi_f);
    p = plane_pole({half_pi_f, half_pi_f});
    EXPECT_NEAR(p.azimuth, 3 * PI / 2, 1e-6);
    EXPECT_EQ(p.plunge, 0.0f);
}

TEST(ProjectOntoPlane, RemovesTheNormalComponent)
{
    const DirectionCosines n = normalize_vector({1, 2, 2});
    const DirectionCosines p = project_onto_plane(n, {0.3f, -0.4f, 0.9f});
    // The dot product is taken in double, so the check adds no float rounding of its own to the
    // error it measures.
    EXPECT_NEAR(double(p.x) * n.x + double(p.y) * n.y + double(p.z) * n.z, 0.0, 1e-7);
    // The projection is not brought to unit length: only z is removed, and (1, 2) stays as it was.
    expect_vector_near(project_onto_plane({0, 0, 1}, {1, 2, 3}), 1, 2, 0);
}

} // namespace
} // namespace tarsel
