#include "answer/refine.h"

#include "testing/answer_testing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarsel::answer {
namespace {

using testing::state_from;

TEST(FoldedPhi, TriangleWaveOverTheLine)
{
    struct Case {
        double p, phi;
    };
    const Case cases[] = {{0.0, 0.0}, {0.3, 0.3},  {1.0, 1.0},  {1.25, 0.75}, {2.0, 0.0},
                          {2.5, 0.5}, {-0.2, 0.2}, {-1.0, 1.0}, {-1.5, 0.5},  {3.9, 0.1}};
    for (const Case& c : cases)
        EXPECT_NEAR(folded_phi(c.p), c.phi, 1e-15) << c.p;
}

// Data made from a known state without noise: the refinement finds it.
// Each axis within 1 degree and Phi within 0.02; where Phi lies within 0.05
// of 0 or 1 two axes are not determined, and the tensors are compared
// instead (Frobenius norm of the difference within 0.01).
TEST(Refine, FindsTheStateOfExactData)
{
    struct Case {
        const char* name;
        StressState state;
        int weight_number;
    };
    const Case cases[] = {
        {"Andersonian normal", state_from(0, 90, 120, 0, 0.5), 2},
        {"Andersonian thrust", state_from(40, 0, 0, 90, 0.3), 2},
        {"Andersonian strike-slip", state_from(75, 0, 165, 0, 0.6), 2},
        {"oblique", state_from(200, 35, 330, 40, 0.45), 2},
        {"oblique, cosine weights", state_from(313, 52, 80, 25, 0.7), 1},
        {"oblique, tangent weights", state_from(20, 15, 115, 20, 0.35), 3},
        {"oblique, hyperbolic tangent weights", state_from(250, 70, 15, 12, 0.55), 4},
        {"Phi near 0", state_from(30, 60, 150, 15, 0.02), 2},
        {"Phi near 1", state_from(100, 10, 200, 45, 0.98), 2},
        {"Phi 0", state_from(300, 80, 45, 3, 0.0), 1},
        {"Phi 1", state_from(160, 5, 260, 60, 1.0), 4},
    };
    std::uint64_t seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticData options;
        options.count = 30;
        options.seed = ++seed;
        const auto inverted = testing::invert(synthetic_data_text(c.state, options), c.weight_number);
        const std::vector<PlaneSlip> data = plane_slips_of(inverted->run.data);
        const Refinement r = refine(*inverted->run.ranked, data, double_weight_function(c.weight_number));
        const StressState& s = r.state;
        if (c.state.phi > 0.05 && c.state.phi < 0.95) {
            EXPECT_LT(geometry::angle_between_lines(s.sigma1, c.state.sigma1), 1.0);
            EXPECT_LT(geometry::angle_between_lines(s.sigma2, c.state.sigma2), 1.0);
            EXPECT_LT(geometry::angle_between_lines(s.sigma3, c.state.sigma3), 1.0);
            EXPECT_NEAR(s.phi, c.state.phi, 0.02);
        }
        EXPECT_LT(testing::tensor_distance(s, c.state), 0.01);
        // Every datum is fitted: its misfit is only the rounding of the
        // angles written to four decimals.
        EXPECT_LT(mean_misfit(reduced_tensor(s), data), 0.01);
    }
}

// Ten starts, more where the data are few: as many as 400 data-starts
// allow, at most 60.
TEST(RefinementStartCount, MoreWhereTheDataAreFew)
{
    struct Case {
        std::size_t data;
        int starts;
    };
    const Case cases[] = {{0, 60}, {1, 60}, {6, 60}, {7, 57}, {10, 40}, {20, 20}, {39, 10}, {40, 10}, {32767, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(refinement_start_count(c.data), c.starts) << c.data << " data";
}

// Sets of 10 noisy data (10 degrees) on which ten starts miss the best
// state of the objective that 300 starts find, by more than a hundredth
// of a datum's weight (found among 1000 such sets by tarsel_answer_bench
// starts); the count chosen for 10 data reaches it within a two-hundredth
// (the searches' own tolerances leave differences of up to 0.003).
TEST(Refine, FewDataReachTheBestStateOfManyStarts)
{
    struct Case {
        StressState state;
        std::uint64_t seed;
    };
    const Case cases[] = {{state_from(323.306612, 15.524038, 226.153149, 24.146732, 0.054255), 402},
                          {state_from(175.113855, 21.402349, 271.847398, 16.654876, 0.815878), 914}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        SyntheticData options;
        options.count = 10;
        options.noise = 10.0;
        options.seed = c.seed;
        const InversionRun run = run_inversion_on_text(synthetic_data_text(c.state, options), 2);
        const std::vector<PlaneSlip> planes = plane_slips_of(run.data);
        const DoubleWeightFunction w = double_weight_function(2);
        RefinementTolerances many, ten;
        many.starts = 300;
        ten.starts = 10;
        const double best = refine(*run.ranked, planes, w, 2, many).objective;
        EXPECT_LT(refine(*run.ranked, planes, w, 2, ten).objective, best - 0.01); // the fixture still shows it
        EXPECT_GT(refine(*run.ranked, planes, w, 2).objective, best - 0.005);
    }
}

} // namespace
} // namespace tarsel::answer
