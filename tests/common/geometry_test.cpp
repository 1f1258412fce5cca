#include "common/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace tarsel::geometry {
namespace {

constexpr double tolerance = 1e-12;

void expect_near(Vector a, Vector b, double tol = tolerance)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

double rad(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// Lines written out by hand in the frame x east, y north, z up.
TEST(Geometry, LinesAndTheirVectors)
{
    struct Case {
        TrendPlunge line;
        Vector vector;
    };
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {{0, 0}, {0, 1, 0}},
        {{90, 0}, {1, 0, 0}},
        {{180, 0}, {0, -1, 0}},
        {{270, 0}, {-1, 0, 0}},
        {{123, 90}, {0, 0, -1}},
        {{45, 45}, {0.5, 0.5, -h}},
        {{300, -30}, {std::cos(rad(30)) * std::sin(rad(300)), std::cos(rad(30)) * std::cos(rad(300)), 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line.trend << "/" << c.line.plunge);
        expect_near(unit_vector(c.line), c.vector);
        const TrendPlunge back = trend_plunge(c.vector);
        EXPECT_NEAR(back.plunge, c.line.plunge, 1e-10);
        if (std::fabs(c.line.plunge) < 90) {
            EXPECT_NEAR(back.trend, c.line.trend, 1e-10);
        }
    }
    // A vertical line has no trend of its own: 0 is given.
    EXPECT_EQ(trend_plunge({0, 0, -2}).trend, 0.0);
    EXPECT_NEAR(trend_plunge({0, 0, -2}).plunge, 90.0, tolerance);
}

TEST(Geometry, AxisIsTheLowerEndOfItsLine)
{
    const TrendPlunge up = axis_of(unit_vector({300, -30}));
    EXPECT_NEAR(up.trend, 120, 1e-10);
    EXPECT_NEAR(up.plunge, 30, 1e-10);
    const TrendPlunge down = axis_of(unit_vector({300, 30}));
    EXPECT_NEAR(down.trend, 300, 1e-10);
    EXPECT_NEAR(down.plunge, 30, 1e-10);
    // Horizontal: the trend as the vector points.
    EXPECT_NEAR(axis_of({-1, 0, 0}).trend, 270, 1e-10);
    EXPECT_EQ(axis_of({-1, 0, 0}).plunge, 0.0);
}

TEST(Geometry, AzimuthInTurn)
{
    EXPECT_EQ(azimuth_in_turn(0), 0);
    EXPECT_EQ(azimuth_in_turn(360), 0);
    EXPECT_EQ(azimuth_in_turn(-90), 270);
    EXPECT_EQ(azimuth_in_turn(725), 5);
    EXPECT_EQ(azimuth_in_turn(-1e-18), 0);
}

// A plane's pole is at right angles to its dip line and its strike line and
// points down.
TEST(Geometry, DownwardPoleOfPlanes)
{
    expect_near(downward_pole({0, 0}), {0, 0, -1});
    // Dipping 45 degrees east: the pole points down to the west.
    expect_near(downward_pole({90, 45}), {-std::sqrt(0.5), 0, -std::sqrt(0.5)});
    // Vertical, dipping east: a horizontal pole pointing west.
    expect_near(downward_pole({90, 90}), {-1, 0, 0});
    std::mt19937 random(7);
    std::uniform_real_distribution<double> azimuth(0, 360), dip(0, 89.9);
    for (int i = 0; i < 200; ++i) {
        const DipDirectionDip plane{azimuth(random), dip(random)};
        const Vector pole = downward_pole(plane);
        EXPECT_NEAR(dot(pole, unit_vector({plane.dip_direction, plane.dip})), 0, tolerance);
        EXPECT_NEAR(dot(pole, unit_vector({plane.dip_direction - 90, 0})), 0, tolerance);
        EXPECT_LT(pole.z, 0);
        const DipDirectionDip back = plane_of_pole(-pole);
        EXPECT_NEAR(back.dip, plane.dip, 1e-9);
        if (plane.dip > 1e-6) {
            EXPECT_NEAR(back.dip_direction, plane.dip_direction, 1e-9);
        }
    }
}

TEST(Geometry, AnglesBetweenVectorsAndLines)
{
    EXPECT_NEAR(angle_between({1, 0, 0}, {0, 2, 0}), 90, tolerance);
    EXPECT_NEAR(angle_between({1, 0, 0}, {-3, 0, 0}), 180, tolerance);
    EXPECT_NEAR(angle_between_lines({1, 0, 0}, {-3, 0, 0}), 0, tolerance);
    EXPECT_NEAR(angle_between_lines({1, 0, 0}, {-1, 1, 0}), 45, 1e-12);
    // Accurate near 0, where an arccosine of the dot product is not.
    const double tiny = 1e-7;
    EXPECT_NEAR(angle_between({1, 0, 0}, {std::cos(rad(tiny)), std::sin(rad(tiny)), 0}), tiny, 1e-18);
}

TEST(Geometry, RotationsFollowTheRightHandRule)
{
    // A quarter turn about the upward axis carries north to west.
    expect_near(rotation_about({0, 0, 5}, 90) * Vector{0, 1, 0}, {-1, 0, 0});
    // About east, north is carried up.
    expect_near(rotation_about({1, 0, 0}, 90) * Vector{0, 1, 0}, {0, 0, 1});
    const Matrix r = rotation_about({1, -2, 0.5}, 37);
    const Matrix i = r * transpose(r);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            EXPECT_NEAR(i.m[a][b], a == b ? 1 : 0, tolerance);
    expect_near(r * Vector{1, -2, 0.5}, {1, -2, 0.5});
}

// Tensors made from known axes and values: the axes and values come back,
// each axis an eigenvector, the frame right-handed; and the values agree
// with the invariants of the tensor (trace, second invariant, determinant),
// an independent computation.
TEST(Geometry, PrincipalAxesOfKnownTensors)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> angle(0, 360), unit_interval(0, 1);
    for (int i = 0; i < 500; ++i) {
        const Matrix frame =
            rotation_about({unit_interval(random) - 0.5, unit_interval(random) - 0.5, 0.3}, angle(random));
        // Rows of the frame are the axes. Every tenth tensor has two equal
        // values, as a stress state with Phi 0 or 1 has.
        double values[3] = {1.0, unit_interval(random), 0.0};
        if (i % 10 == 0)
            values[1] = i % 20 == 0 ? 1.0 : 0.0;
        Matrix t;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                for (int k = 0; k < 3; ++k)
                    t.m[a][b] += frame.m[k][a] * values[k] * frame.m[k][b];
        const PrincipalAxes p = principal_axes(t);
        const double trace = t.m[0][0] + t.m[1][1] + t.m[2][2];
        const double second = t.m[0][0] * t.m[1][1] + t.m[1][1] * t.m[2][2] + t.m[0][0] * t.m[2][2] -
                              t.m[0][1] * t.m[1][0] - t.m[1][2] * t.m[2][1] - t.m[0][2] * t.m[2][0];
        EXPECT_NEAR(p.values[0] + p.values[1] + p.values[2], trace, 1e-12);
        EXPECT_NEAR(p.values[0] * p.values[1] + p.values[1] * p.values[2] + p.values[0] * p.values[2], second, 1e-12);
        EXPECT_NEAR(p.values[0] * p.values[1] * p.values[2], 0.0, 1e-12);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(p.values[k], values[k], 1e-12);
            expect_near(t * p.axes[k], p.values[k] * p.axes[k], 1e-12);
            EXPECT_NEAR(length(p.axes[k]), 1, 1e-12);
        }
        EXPECT_NEAR(dot(cross(p.axes[0], p.axes[1]), p.axes[2]), 1, 1e-12);
        if (values[1] != 1.0) {
            EXPECT_NEAR(std::fabs(dot(p.axes[0], {frame.m[0][0], frame.m[0][1], frame.m[0][2]})), 1, 1e-12);
        }
    }
}

} // namespace
} // namespace tarsel::geometry
