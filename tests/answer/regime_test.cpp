/*
 * Checks the chain from a stress state to its tectonic reading: r_prime turns the state into one
 * number from 0 to 3 and regime_of names the class that number falls in. Separately,
 * reduced_tensor and shmax_azimuth give the azimuth of greatest horizontal stress. Hand-written
 * tables fix the expected values, and a brute-force walk over azimuths confirms SHmax without
 * relying on its formula. That walk compares lines through axial_difference, which has its own
 * table at the end.
 */
#include "answer/regime.h"

#include "answer/random.h"
#include "testing/answer_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tarsel::answer {
namespace {

using testing::state_from;

// The steepest axis picks the formula: Phi when it is sigma1, 2 - Phi for sigma2, 2 + Phi for
// sigma3. So Phi 0.3 gives 0.3, 1.7 or 2.3. The axis need not be exactly vertical, as the rows at
// 60 and 50 degrees show.
TEST(RPrime, PhiFromTheMostVerticalAxis)
{
    struct Case {
        const char* what;
        StressState state;
        double r_prime;
        const char* regime;
    };
    const Case cases[] = {
        {"sigma1 vertical", state_from(0, 90, 120, 0, 0.3), 0.3, "pure extension"},
        {"sigma1 steepest, 60 degrees", state_from(10, 60, 190, 30, 0.1), 0.1, "radial extension"},
        {"sigma2 vertical", state_from(75, 0, 165, 0, 0.3), 1.7, "pure strike-slip"},
        {"sigma2 vertical, Phi 0.9", state_from(75, 0, 165, 0, 0.9), 1.1, "transtension"},
        {"sigma2 vertical, Phi 0.1", state_from(75, 0, 165, 0, 0.1), 1.9, "transpression"},
        {"sigma3 vertical", state_from(40, 0, 0, 90, 0.3), 2.3, "pure compression"},
        {"sigma3 steepest, 50 degrees", state_from(40, 0, 130, 50, 0.8), 2.8, "radial compression"},
        {"sigma3 vertical, Phi 0", state_from(40, 0, 0, 90, 0.0), 2.0, "transpression"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(r_prime(c.state), c.r_prime, 1e-15);
        EXPECT_EQ(regime_of(r_prime(c.state)), c.regime);
    }
}

// A boundary belongs to the class above it: 0.2499 is still radial extension, 0.25 already pure
// extension.
TEST(RegimeOf, ClassesBelowEachBoundary)
{
    struct Case {
        double r_prime;
        const char* regime;
    };
    const Case cases[] = {
        {0.0, "radial extension"},    {0.2499, "radial extension"}, {0.25, "pure extension"},
        {0.7499, "pure extension"},   {0.75, "transtension"},       {1.2499, "transtension"},
        {1.25, "pure strike-slip"},   {1.7499, "pure strike-slip"}, {1.75, "transpression"},
        {2.2499, "transpression"},    {2.25, "pure compression"},   {2.7499, "pure compression"},
        {2.75, "radial compression"}, {3.0, "radial compression"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(regime_of(c.r_prime), c.regime) << c.r_prime;
}

TEST(ShmaxAzimuth, TensorsWrittenByHand)
{
    struct Case {
        const char* what;
        StressState state;
        std::optional<double> shmax;
    };
    // With sigma1 vertical, SHmax follows sigma2, at right angles to sigma3: 30 + 90 = 120. Where
    // the two horizontal stresses are equal no direction stands out, so the result is empty.
    const Case cases[] = {
        {"sigma1 horizontal N30E", state_from(30, 0, 0, 90, 0.5), 30.0},
        {"sigma1 horizontal, written at its other end", state_from(210, 0, 0, 90, 0.5), 30.0},
        {"strike-slip, sigma1 N175E", state_from(175, 0, 85, 0, 0.5), 175.0},
        {"sigma1 a hair west of north", state_from(359.9, 0, 0, 90, 0.5), 179.9},
        {"sigma1 a hair east of north", state_from(0.1, 0, 0, 90, 0.5), 0.1},
        {"sigma1 north", state_from(180, 0, 0, 90, 0.5), 0.0},
        {"normal faulting: SHmax along sigma2", state_from(0, 90, 30, 0, 0.5), 120.0},
        {"normal faulting, Phi 0.01: still along sigma2", state_from(0, 90, 30, 0, 0.01), 120.0},
        {"radial extension: sigma1 vertical, Phi 0", state_from(0, 90, 30, 0, 0.0), std::nullopt},
        {"radial compression: sigma3 vertical, Phi 1", state_from(70, 0, 0, 90, 1.0), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<double> a = shmax_azimuth(reduced_tensor(c.state));
        ASSERT_EQ(a.has_value(), c.shmax.has_value());
        if (a) {
            EXPECT_NEAR(*a, *c.shmax, 1e-9);
            // The tolerance alone would let a tiny negative azimuth pass for north; the result
            // must lie in [0, 180).
            EXPECT_GE(*a, 0.0);
            EXPECT_LT(*a, 180.0);
        }
    }
}

// For tensors of any orientation, SHmax is the horizontal direction whose
// normal stress is greatest, found here by walking the azimuths.
TEST(ShmaxAzimuth, TheHorizontalDirectionOfGreatestNormalStress)
{
    const auto normal_stress = [](const geometry::Matrix& t, double azimuth) {
        const geometry::Vector d = geometry::unit_vector({azimuth, 0.0});
        return geometry::dot(d, t * d);
    };
    Xoshiro256 random(3, 1);
    for (int k = 0; k < 20; ++k) {
        const double u = random.unit();
        // One draw sets the whole state: u = 0.5 gives 180, 67.5, 90, 22.5 and Phi 0.5.
        const StressState s = state_from(360.0 * u, 90.0 * (1 - u * u), 360.0 * u * u, 45.0 * u, u);
        const geometry::Matrix t = reduced_tensor(s);
        double best = 0.0;
        for (double a = 0.0; a < 180.0; a += 0.002)
            if (normal_stress(t, a) > normal_stress(t, best))
                best = a;
        const std::optional<double> a = shmax_azimuth(t);
        ASSERT_TRUE(a.has_value());
        // The walk's nearest step is at most 0.001 degrees off, within the 0.003 allowed. The
        // axial difference keeps 179.999 and 0 close together.
        EXPECT_LT(std::fabs(axial_difference(best, *a)), 0.003) << k;
    }
}

// The result is b - a brought into [-90, 90) by half turns: 170 to 5 is -165 + 180 = 15, and
// perpendicular lines give -90 in either order.
TEST(AxialDifference, LinesMeasuredBothWaysRoundTheCompass)
{
    struct Case {
        double a, b, difference;
    };
    const Case cases[] = {{10, 20, 10}, {20, 10, -10}, {170, 5, 15},  {5, 170, -15},   {0, 90, -90},
                          {90, 0, -90}, {30, 210, 0},  {350, 10, 20}, {0, 89.9, 89.9}, {179.5, 0.5, 1}};
    for (const Case& c : cases)
        EXPECT_NEAR(axial_difference(c.a, c.b), c.difference, 1e-12) << c.a << " to " << c.b;
}

} // namespace
} // namespace tarsel::answer
