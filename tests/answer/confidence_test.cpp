#include "answer/confidence.h"

#include "answer/regime.h"
#include "common/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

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
    // The confidence from resamples whose states are their grid states.
    Confidence of(const StressState& refined, const std::vector<std::int32_t>& ranks, double level,
                  std::uint64_t seed) const
    {
        std::vector<StressState> states;
        for (std::int32_t r : ranks)
            states.push_back(r >= 0 && r < grid_point_count ? state_of((*grid_)[std::size_t(r)]) : StressState{});
        return confidence_of(refined, states, ranks, level, seed);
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
    const Confidence c = of(refined, bests(50, 0, 0), 95.0, 7);
    EXPECT_EQ(c.level, 95.0);
    EXPECT_EQ(c.resamples, 50);
    EXPECT_EQ(c.seed, 7u);
    EXPECT_NEAR(c.sigma1, 3.0, 1e-5);
    EXPECT_NEAR(c.sigma2, 3.0, 1e-5);
    EXPECT_NEAR(c.sigma3, 0.0, 1e-5);
    EXPECT_NEAR(c.phi_low, 0.5, 1e-6);
    EXPECT_NEAR(c.phi_high, 0.53, 1e-6);
    EXPECT_TRUE(c.free_axes.empty());
    ASSERT_TRUE(c.shmax_low && c.shmax_high);
    EXPECT_NEAR(*c.shmax_low, 27.0, 1e-5);
    EXPECT_NEAR(*c.shmax_high, 30.0, 1e-5);
    EXPECT_NEAR(c.shmax_width, 3.0, 1e-5);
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
    const Case cases[] = {{2, 0.0, 0.5, 30.0}, {3, 0.0, 0.9, 60.0}, {5, 0.0, 0.9, 60.0}, {6, 30.0, 0.9, 60.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.outliers << " outliers");
        const Confidence c = of(refined, bests(100, k.outliers, 100), 95.0, 1);
        EXPECT_NEAR(c.sigma1, k.cone, 1e-5);
        EXPECT_NEAR(c.sigma2, k.cone, 1e-5);
        EXPECT_NEAR(c.sigma3, 0.0, 1e-5);
        EXPECT_NEAR(c.phi_low, 0.5, 1e-6);
        EXPECT_NEAR(c.phi_high, k.phi_high, 1e-6);
        EXPECT_NEAR(*c.shmax_low, 30.0, 1e-5);
        EXPECT_NEAR(*c.shmax_high, k.shmax_high, 1e-5);
        EXPECT_NEAR(c.same_best_share, 1.0 - k.outliers / 100.0, 1e-15);
    }
}

TEST_F(ConfidenceOf, ShmaxIntervalAcrossNorth)
{
    place(top, 178.0, 0.5);
    place(100, 4.0, 0.5);
    const Confidence c = of(state_of((*grid_)[top]), bests(100, 3, 100), 95.0, 1);
    ASSERT_TRUE(c.shmax_low && c.shmax_high);
    EXPECT_NEAR(*c.shmax_low, 178.0, 1e-5);
    EXPECT_NEAR(*c.shmax_high, 4.0, 1e-5);
    EXPECT_NEAR(c.shmax_width, 6.0, 1e-5);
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
    const Case cases[] = {{2, 30.0, 30.0, 0.0}, {3, 120.0, 120.0, 180.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.undetermined << " undetermined");
        const Confidence c = of(refined, bests(100, k.undetermined, 100), 95.0, 1);
        EXPECT_EQ(c.shmax_undetermined, k.undetermined);
        EXPECT_NEAR(*c.shmax_low, k.low, 1e-5);
        EXPECT_NEAR(*c.shmax_high, k.high, 1e-5);
        EXPECT_NEAR(c.shmax_width, k.width, 1e-5);
        const double r = 1.0 - k.undetermined / 100.0;
        EXPECT_NEAR(*c.shmax_deviation, std::sqrt(-2.0 * std::log(r)) / 2.0 * 180.0 / std::numbers::pi, 1e-4);
    }
    // A refined state without SHmax has no interval.
    const Confidence none = of(state_of((*grid_)[100]), bests(10, 0, 0), 95.0, 1);
    EXPECT_FALSE(none.shmax_low);
    EXPECT_FALSE(none.shmax_high);
}

// Where the Phi interval reaches 0, sigma2 and sigma3 are free; where it
// reaches 1, sigma1 and sigma2; spanning both ends, all three.
TEST_F(ConfidenceOf, FreeAxesWherePhiReachesZeroOrOne)
{
    struct Case {
        double refined_phi, other_phi;
        int others;
        std::vector<std::string> free;
    };
    const Case cases[] = {
        {0.0, 0.0, 0, {"sigma2", "sigma3"}},
        {1.0, 1.0, 0, {"sigma1", "sigma2"}},
        {0.5, 0.5, 0, {}},
        {0.02, 0.02, 0, {}},
        // 3 of 100 at Phi 0 reach the 95% interval's low end, 2 do not.
        {0.2, 0.0, 3, {"sigma2", "sigma3"}},
        {0.2, 0.0, 2, {}},
        {0.9, 1.0, 3, {"sigma1", "sigma2"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "Phi " << k.refined_phi << ", " << k.others << " at " << k.other_phi);
        place(top, 30.0, k.refined_phi);
        place(100, 30.0, k.other_phi);
        const Confidence c = of(state_of((*grid_)[top]), bests(100, k.others, 100), 95.0, 1);
        EXPECT_EQ(c.free_axes, k.free);
        EXPECT_GE(c.phi_low, 0.0);
        EXPECT_LE(c.phi_high, 1.0);
    }
    EXPECT_EQ(free_axes_of(0.0, 1.0), (std::vector<std::string>{"sigma1", "sigma2", "sigma3"}));
    EXPECT_EQ(free_axes_of(0.0, 0.3), (std::vector<std::string>{"sigma2", "sigma3"}));
    EXPECT_TRUE(free_axes_of(1e-12, 1.0 - 1e-12).empty());
    EXPECT_TRUE(free_axes_of(0.001, 0.999).empty());
}

TEST_F(ConfidenceOf, RefusesWhatItCannotMeasure)
{
    const StressState s = state_of((*grid_)[top]);
    EXPECT_THROW(of(s, {}, 95.0, 1), Error);
    EXPECT_THROW(of(s, bests(10, 0, 0), 0.0, 1), Error);
    EXPECT_THROW(of(s, bests(10, 0, 0), 100.5, 1), Error);
    EXPECT_THROW(of(s, bests(10, 1, grid_point_count), 95.0, 1), Error);
    EXPECT_THROW(confidence_of(s, std::vector<StressState>(3, s), bests(2, 0, 0), 95.0, 1), Error);
}

} // namespace
} // namespace tarsel::answer
