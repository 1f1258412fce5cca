/*
 * Checks stress states in three ways: against the float grid they are made from, under rotations
 * given by a vector, and by the rule that tells two states apart. The grid test folds the
 * deviations of all points into three maxima and judges them once at the end. The rotation test
 * uses turns whose outcome is known beforehand. The last test changes one base state by amounts
 * just under and just over each limit.
 */
#include "answer/stress_state.h"

#include "orientation.h"
#include "testing/answer_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>

namespace tarsel::answer {
namespace {

using geometry::Vector;

// Compares component by component, so the tolerance bounds each difference, not the length of
// their sum; 0.0 demands equality.
void expect_near(Vector a, Vector b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The double-precision state of every grid point against the grid's own
// float tensor and axes: the same state, within the float roundings.
TEST(StateOf, EveryGridPointAgreesWithItsFloatTensorAndAxes)
{
    auto grid = std::make_unique<StressGrid>();
    std::ostringstream out;
    build_stress_grid(*grid, out);
    fill_grid_tensors(*grid);
    double worst_entry = 0.0, worst_frame = 0.0, worst_axis = 0.0;
    for (const StressGridPoint& g : *grid) {
        const StressState s = state_of(g);
        const geometry::Matrix t = reduced_tensor(s);
        // The grid stores its tensor by columns: row 0, column 2 is element 2 * 3 + 0 = 6.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                worst_entry = std::fmax(worst_entry, std::fabs(t.m[r][c] - double(g.tensor[c * 3 + r])));
        // The three checks together make a right-handed orthonormal frame: with sigma1 and sigma2
        // of unit length and perpendicular, their cross product fixes sigma3, length included.
        worst_frame = std::fmax(worst_frame, geometry::length(geometry::cross(s.sigma1, s.sigma2) - s.sigma3));
        worst_frame = std::fmax(worst_frame, std::fabs(geometry::length(s.sigma1) - 1.0));
        worst_frame = std::fmax(worst_frame, std::fabs(geometry::dot(s.sigma1, s.sigma2)));
        // Exact equality is right here, since every float converts to double without rounding.
        EXPECT_EQ(s.phi, double(g.stress_ratio));
        // The rows of the grid's float rotation: sigma1, sigma2, sigma3.
        const RotationMatrix r = euler_rotation_matrix(g.euler_theta, g.euler_phi, g.euler_psi);
        for (int row = 0; row < 3; ++row) {
            // The axes are compared with their signs, so one pointing the opposite way fails even
            // though it is the same line.
            const Vector axis = row == 0 ? s.sigma1 : row == 1 ? s.sigma2 : s.sigma3;
            worst_axis = std::fmax(worst_axis, geometry::length(axis - Vector{r.m[row][0], r.m[row][1], r.m[row][2]}));
        }
    }
    EXPECT_LT(worst_axis, 1e-6);
    EXPECT_LT(worst_entry, 1e-6);
    // The frame is compared with itself in double precision, not with floats, hence a bound so
    // much tighter than the other two.
    EXPECT_LT(worst_frame, 1e-14);
}

TEST(RotationOfVector, RightHandRuleAboutTheVector)
{
    // A quarter turn about up takes east to north.
    expect_near(rotation_of_vector({0, 0, std::numbers::pi / 2}) * Vector{1, 0, 0}, {0, 1, 0}, 1e-15);
    // A half turn about north-east swaps east and north.
    const double h = std::numbers::pi / std::sqrt(2.0);
    // The length of (h, h, 0) is h times the root of 2, which is pi.
    expect_near(rotation_of_vector({h, h, 0}) * Vector{1, 0, 0}, {0, 1, 0}, 1e-15);
    // The vector itself stays; no turn is the identity.
    const Vector v{0.3, -0.2, 0.5};
    expect_near(rotation_of_vector(v) * v, v, 1e-15);
    // A zero vector has no direction to turn about, yet the result must be v exactly.
    expect_near(rotation_of_vector({}) * v, v, 0.0);
    // Turned by |v| radians.
    const Vector across = geometry::unit(geometry::cross(v, {1, 0, 0}));
    // Only a vector perpendicular to the axis turns by the full angle. Here |v| is the root of
    // 0.38, about 0.616 radians or 35.3 degrees.
    EXPECT_NEAR(geometry::angle_between(rotation_of_vector(v) * across, across),
                geometry::length(v) * 180.0 / std::numbers::pi, 1e-12);
}

TEST(Distinct, FifteenDegreesAsLinesOrPhiByMoreThanTwoTenths)
{
    const StressState base = testing::state_from(30, 20, 150, 55, 0.5);
    struct Case {
        const char* what;
        StressState other;
        bool distinct;
    };
    // The axis turned about stays in place, while the other two principal axes move by the full
    // angle.
    const auto turned = [&](Vector axis, double degrees) {
        return rotated(base, geometry::rotation_about(axis, degrees));
    };
    StressState flipped = base;
    // Reversing two axes leaves their cross product unchanged, so the frame stays right-handed
    // with sigma3 as it was.
    flipped.sigma1 = -flipped.sigma1;
    flipped.sigma2 = -flipped.sigma2;
    StressState phi_near = base, phi_far = base;
    phi_near.phi = 0.69;
    phi_far.phi = 0.71;
    // A turn about sigma3 moves sigma1 but not sigma3, and one about sigma1 does the reverse, so a
    // single axis past the limit must be enough.
    const Case cases[] = {
        {"the same", base, false},
        {"the same axes pointing the other way", flipped, false},
        {"turned 14.9 degrees about sigma3", turned(base.sigma3, 14.9), false},
        {"turned 15.1 degrees about sigma3", turned(base.sigma3, 15.1), true},
        {"turned 15.1 degrees about sigma1", turned(base.sigma1, 15.1), true},
        {"turned 14.9 degrees about sigma2", turned(base.sigma2, 14.9), false},
        {"turned 20 degrees about sigma1: sigma1 stays, sigma3 moves", turned(base.sigma1, 20.0), true},
        {"Phi 0.19 apart", phi_near, false},
        {"Phi 0.21 apart", phi_far, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(distinct(base, c.other), c.distinct) << c.what;
}

} // namespace
} // namespace tarsel::answer
