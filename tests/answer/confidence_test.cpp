#include "answer/confidence.h"

#include "answer/regime.h"
#include "common/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace tarsel::answer {
namespace {

TEST(QuantileIndices, OneAndTwoSided)
{
    struct Case {
        std::size_t n;
        double p;
        std::size_t upper, low, high;
    };
    const Case cases[] = {
        {1000, 0.95, 949, 25, 974}, {100, 0.95, 94, 2, 97}, {200, 0.95, 189, 5, 194}, {20, 0.9, 17, 1, 18},
        {10, 1.0, 9, 0, 9},         {1, 0.95, 0, 0, 0},     {3, 0.5, 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " at " << c.p);
        EXPECT_EQ(upper_quantile_index(c.n, c.p), c.upper);
        EXPECT_EQ(interval_low_index(c.n, c.p), c.low);
        EXPECT_EQ(interval_high_index(c.n, c.p), c.high);
    }
}

// A grid whose lines are thrust states written by hand: Euler angles
// (0, 90 - trend, 0) give sigma1 horizontal at that trend, sigma2
// horizontal across it and sigma3 vertical, so SHmax is sigma1's trend
// unless Phi is 1, when the horizontal stresses are equal.
class ConfidenceOf : public ::testing::Test {
protected:
    static constexpr int top = grid_point_count - 1;
    void SetUp() override
    {
        grid_ = std::make_unique<StressGrid>();
        for (int k = 0; k < grid_point_count; ++k)
            place(k, 120.0, 0.2);
    }
    void place(int rank, double sigma1_trend, double phi)
    {
        StressGridPoint& g = (*grid_)[std::size_t(rank)];
        g.euler_theta = 0.0f;
        g.euler_phi = float((90.0 - sigma1_trend) * std::numbers::pi / 180.0);
        g.euler_psi = 0.0f;
        g.stress_ratio = float(phi);
    }
    // n resamples, the first outliers of them at rank other and the rest at
    // the best line.
    static std::vector<std::int32_t> bests(int n, int outliers, int other)
    {
        std::vector<std::int32_t> b(std::size_t(n), top);
        std::fill(b.begin(), b.begin() + outliers, other);
        return b;
    }
    std::unique_ptr<StressGrid> grid_;
};

TEST_F(ConfidenceOf, AllResamplesAgreeOnTheBestGridState)
{
    place(top, 30.0, 0.5);
    // The refined state: the grid's turned 3 degrees anticlockwise about
    // the vertical (sigma1 to N27E), Phi 0.53.
    StressState refined = rotated(state_of((*grid_)[top]), geometry::rotation_about({0, 0, 1}, 3.0));
    refined.phi = 0.53;
    const Confidence c = confidence_of(refined, *grid_, bests(50, 0, 0), 95.0, 7);
    EXPECT_EQ(c.level, 95.0);
    EXPECT_EQ(c.resamples, 50);
    EXPECT_EQ(c.seed, 7u);
    EXPECT_NEAR(c.sigma1, 3.0 + 5.0, 1e-5);
    EXPECT_NEAR(c.sigma2, 3.0 + 5.0, 1e-5);
    EXPECT_NEAR(c.sigma3, 0.0 + 5.0, 1e-5);
    EXPECT_NEAR(c.phi_low, 0.45, 1e-6);
    EXPECT_NEAR(c.phi_high, 0.58, 1e-6);
    ASSERT_TRUE(c.shmax_low && c.shmax_high);
    EXPECT_NEAR(*c.shmax_low, 22.0, 1e-5);
    EXPECT_NEAR(*c.shmax_high, 35.0, 1e-5);
    EXPECT_NEAR(c.shmax_width, 13.0, 1e-5);
    EXPECT_EQ(c.shmax_undetermined, 0);
    ASSERT_TRUE(c.shmax_deviation);
    EXPECT_NEAR(*c.shmax_deviation, 0.0, 1e-4);
    EXPECT_EQ(c.same_best_share, 1.0);
}

// Of 100 resamples at 95%, the cones hold 95 of them and the two-sided
// intervals leave out at most 2 on each side: 5 outliers stay outside a
// cone and 6 do not; 2 stay outside an interval and 3 do not.
TEST_F(ConfidenceOf, TheLevelsShareOfTheResamples)
{
    place(top, 30.0, 0.5);
    place(100, 60.0, 0.9);
    const StressState refined = state_of((*grid_)[top]);
    struct Case {
        int outliers;
        double cone, phi_high, shmax_high;
    };
    const Case cases[] = {{2, 5.0, 0.55, 35.0}, {3, 5.0, 0.95, 65.0}, {5, 5.0, 0.95, 65.0}, {6, 35.0, 0.95, 65.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.outliers << " outliers");
        const Confidence c = confidence_of(refined, *grid_, bests(100, k.outliers, 100), 95.0, 1);
        EXPECT_NEAR(c.sigma1, k.cone, 1e-5);
        EXPECT_NEAR(c.sigma2, k.cone, 1e-5);
        EXPECT_NEAR(c.sigma3, 5.0, 1e-5);
        EXPECT_NEAR(c.phi_low, 0.45, 1e-6);
        EXPECT_NEAR(c.phi_high, k.phi_high, 1e-6);
        EXPECT_NEAR(*c.shmax_low, 25.0, 1e-5);
        EXPECT_NEAR(*c.shmax_high, k.shmax_high, 1e-5);
        EXPECT_NEAR(c.same_best_share, 1.0 - k.outliers / 100.0, 1e-15);
    }
}

TEST_F(ConfidenceOf, ShmaxIntervalAcrossNorth)
{
    place(top, 178.0, 0.5);
    place(100, 4.0, 0.5);
    const Confidence c = confidence_of(state_of((*grid_)[top]), *grid_, bests(100, 3, 100), 95.0, 1);
    ASSERT_TRUE(c.shmax_low && c.shmax_high);
    EXPECT_NEAR(*c.shmax_low, 173.0, 1e-5);
    EXPECT_NEAR(*c.shmax_high, 9.0, 1e-5);
    EXPECT_NEAR(c.shmax_width, 16.0, 1e-5);
}

// A resampled best without SHmax counts as the largest deviation on either
// side: 2 of 100 stay outside the 95% interval, 3 open it to every
// direction. The deviation's resultant loses their share.
TEST_F(ConfidenceOf, ResampledBestsWithoutShmax)
{
    place(top, 30.0, 0.5);
    place(100, 75.0, 1.0); // sigma3 vertical, Phi 1: radial compression
    ASSERT_FALSE(shmax_azimuth(reduced_tensor(state_of((*grid_)[100]))));
    const StressState refined = state_of((*grid_)[top]);
    struct Case {
        int undetermined;
        double low, high, width;
    };
    const Case cases[] = {{2, 25.0, 35.0, 10.0}, {3, 120.0, 120.0, 180.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.undetermined << " undetermined");
        const Confidence c = confidence_of(refined, *grid_, bests(100, k.undetermined, 100), 95.0, 1);
        EXPECT_EQ(c.shmax_undetermined, k.undetermined);
        EXPECT_NEAR(*c.shmax_low, k.low, 1e-5);
        EXPECT_NEAR(*c.shmax_high, k.high, 1e-5);
        EXPECT_NEAR(c.shmax_width, k.width, 1e-5);
        const double r = 1.0 - k.undetermined / 100.0;
        EXPECT_NEAR(*c.shmax_deviation, std::sqrt(-2.0 * std::log(r)) / 2.0 * 180.0 / std::numbers::pi, 1e-4);
    }
    // A refined state without SHmax has no interval.
    const Confidence none = confidence_of(state_of((*grid_)[100]), *grid_, bests(10, 0, 0), 95.0, 1);
    EXPECT_FALSE(none.shmax_low);
    EXPECT_FALSE(none.shmax_high);
}

TEST_F(ConfidenceOf, PhiIntervalWithinZeroAndOne)
{
    for (double phi : {0.0, 1.0}) {
        place(top, 30.0, phi);
        const Confidence c = confidence_of(state_of((*grid_)[top]), *grid_, bests(10, 0, 0), 95.0, 1);
        EXPECT_EQ(c.phi_low, std::max(0.0, phi - 0.05));
        EXPECT_EQ(c.phi_high, std::min(1.0, phi + 0.05));
    }
}

TEST_F(ConfidenceOf, RefusesWhatItCannotMeasure)
{
    const StressState s = state_of((*grid_)[top]);
    EXPECT_THROW(confidence_of(s, *grid_, {}, 95.0, 1), Error);
    EXPECT_THROW(confidence_of(s, *grid_, bests(10, 0, 0), 0.0, 1), Error);
    EXPECT_THROW(confidence_of(s, *grid_, bests(10, 0, 0), 100.5, 1), Error);
    EXPECT_THROW(confidence_of(s, *grid_, bests(10, 1, grid_point_count), 95.0, 1), Error);
}

} // namespace
} // namespace tarsel::answer
