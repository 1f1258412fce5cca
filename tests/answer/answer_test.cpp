#include "answer/answer.h"

#include "answer/regime.h"
#include "common/error.h"
#include "testing/answer_testing.h"
#include "testing/coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tarsel::answer {
namespace {

using testing::state_from;

// Whether azimuth a lies in the interval from low clockwise over width.
bool within(double a, double low, double width)
{
    return std::fmod(a - low + 360.0, 180.0) <= width;
}

Answer answer_of(const testing::Inverted& inverted, const Options& options)
{
    return answer_question(inverted.inversion(), options);
}

// Data made from known states with 8 degrees of noise: the 95% cones and
// intervals hold the true axes, Phi and SHmax in at least 80% of the
// trials. The refined state never scores below the best grid state.
TEST(AnswerQuestion, ConfidenceHoldsTheTrueStateOfNoisyData)
{
    const StressState states[] = {state_from(0, 90, 120, 0, 0.5),   state_from(40, 0, 0, 90, 0.4),
                                  state_from(75, 0, 165, 0, 0.6),   state_from(200, 35, 330, 40, 0.45),
                                  state_from(313, 52, 80, 25, 0.3), state_from(20, 15, 115, 20, 0.65)};
    constexpr int trials = 30;
    int held[5] = {};
    for (int trial = 0; trial < trials; ++trial) {
        const StressState& truth = states[trial % 6];
        SyntheticData data;
        data.count = 40;
        data.noise = 8.0;
        data.seed = std::uint64_t(1000 + trial);
        const auto inverted = testing::invert(synthetic_data_text(truth, data), 2);
        Options options;
        options.resamples = 200;
        options.seed = std::uint64_t(trial + 1);
        const Answer a = answer_of(*inverted, options);
        ASSERT_GE(a.best.objective, a.best_grid.objective);
        ASSERT_TRUE(a.confidence);
        const Confidence& c = *a.confidence;
        const StressState& s = a.best.state;
        held[0] += geometry::angle_between_lines(s.sigma1, truth.sigma1) <= c.sigma1;
        held[1] += geometry::angle_between_lines(s.sigma2, truth.sigma2) <= c.sigma2;
        held[2] += geometry::angle_between_lines(s.sigma3, truth.sigma3) <= c.sigma3;
        held[3] += c.phi_low <= truth.phi && truth.phi <= c.phi_high;
        const std::optional<double> true_shmax = shmax_azimuth(reduced_tensor(truth));
        held[4] += c.shmax_low && within(*true_shmax, *c.shmax_low, c.shmax_width);
    }
    const char* names[] = {"sigma1", "sigma2", "sigma3", "Phi", "SHmax"};
    for (int k = 0; k < 5; ++k)
        EXPECT_GE(held[k], trials * 8 / 10) << names[k] << " held in " << held[k] << " of " << trials;
}

// The coverage table's quick form (the whole table: tests labelled
// validation): 100 sets of 25 data with 10 degrees of noise from random
// states. Its bounds are four standard deviations of 100 sets wide, and the
// cones the grid's resolution widened held the truth at 68% in nearly all.
TEST(AnswerQuestion, ConesHoldTheTruthAsOftenAsTheySay)
{
    testing::CoverageCondition condition;
    condition.data = 25;
    condition.noise = 10.0;
    condition.sets = 100;
    condition.seed = 5;
    condition.resamples = 200;
    const testing::Coverage k = testing::coverage_of(condition);
    for (int q = 0; q < testing::quantities; ++q) {
        EXPECT_GE(k.share(0, q), 87.0) << testing::quantity_names[q] << " at 95%";
        EXPECT_NEAR(k.share(1, q), 68.0, 17.0) << testing::quantity_names[q] << " at 68%";
    }
}

// Slips of no common stress state: quality E, and wide cones.
TEST(AnswerQuestion, RandomDataAreUnconstrained)
{
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SyntheticData data;
        data.count = 40;
        data.random_slip = true;
        data.seed = seed;
        const auto inverted = testing::invert(synthetic_data_text(state_from(0, 90, 0, 0, 0.5), data), 2);
        Options options;
        options.resamples = 200;
        const Answer a = answer_of(*inverted, options);
        ASSERT_TRUE(a.confidence && a.quality);
        EXPECT_EQ(*a.quality, 'E') << seed;
        ASSERT_EQ(a.warnings.size(), 1u);
        EXPECT_NE(a.warnings[0].find("several stress states"), std::string::npos);
        EXPECT_GT(a.confidence->sigma1, 30.0) << seed;
        EXPECT_GT(a.confidence->sigma3, 30.0) << seed;
        // The resampled states stepped to their own bests: the second set's
        // 95% SHmax interval is 51 degrees.
        EXPECT_GT(a.confidence->shmax_width, 45.0) << seed;
        EXPECT_GE(a.best.objective, a.best_grid.objective);
    }
}

// Exact data: the answer is the state they were made from, its regime and
// SHmax; quality A.
TEST(AnswerQuestion, ExactDataGiveTheirState)
{
    struct Case {
        const char* name;
        StressState state;
        const char* regime;
    };
    const Case cases[] = {{"normal", state_from(0, 90, 120, 0, 0.5), "pure extension"},
                          {"thrust", state_from(40, 0, 0, 90, 0.3), "pure compression"},
                          {"strike-slip", state_from(75, 0, 165, 0, 0.6), "pure strike-slip"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticData data;
        data.count = 40;
        const auto inverted = testing::invert(synthetic_data_text(c.state, data), 2);
        Options options;
        options.resamples = 100;
        const Answer a = answer_of(*inverted, options);
        EXPECT_LT(testing::tensor_distance(a.best.state, c.state), 1e-4);
        EXPECT_LT(a.best.mean_misfit, 0.01);
        EXPECT_GT(a.best.objective, a.best_grid.objective);
        EXPECT_EQ(a.best_grid_fitness, (*inverted->run.ranked)[grid_point_count - 1].fitness);
        EXPECT_NEAR(a.r_prime, r_prime(c.state), 1e-4);
        EXPECT_EQ(a.regime, c.regime);
        ASSERT_TRUE(a.shmax);
        EXPECT_LT(std::fabs(axial_difference(*a.shmax, *shmax_azimuth(reduced_tensor(c.state)))), 0.01);
        EXPECT_EQ(a.quality, 'A');
        EXPECT_TRUE(a.warnings.empty());
    }
}

TEST(AnswerQuestion, SameSeedSameAnswerOnAnyThreadCount)
{
    SyntheticData data;
    data.count = 60;
    data.noise = 10.0;
    const auto inverted = testing::invert(synthetic_data_text(state_from(200, 35, 330, 40, 0.45), data), 4);
    Options options;
    options.weight_number = 4;
    options.resamples = 300;
    options.seed = 99;
    const auto same = [](const Answer& a, const Answer& b) {
        const Confidence &x = *a.confidence, &y = *b.confidence;
        return a.best.state.sigma1.x == b.best.state.sigma1.x && a.best.state.sigma3.z == b.best.state.sigma3.z &&
               a.best.state.phi == b.best.state.phi && a.best.objective == b.best.objective && x.sigma1 == y.sigma1 &&
               x.sigma2 == y.sigma2 && x.sigma3 == y.sigma3 && x.phi_low == y.phi_low && x.phi_high == y.phi_high &&
               x.shmax_low == y.shmax_low && x.shmax_high == y.shmax_high && x.shmax_deviation == y.shmax_deviation &&
               x.same_best_share == y.same_best_share && a.quality == b.quality;
    };
    options.threads = 1;
    const Answer one = answer_of(*inverted, options);
    for (int threads : {2, 4}) {
        options.threads = threads;
        EXPECT_TRUE(same(answer_of(*inverted, options), one)) << threads << " threads";
    }
    options.seed = 100;
    EXPECT_FALSE(same(answer_of(*inverted, options), one)) << "another seed";
}

// At 300 data the last 12672 lines of the result file are scored: on
// noisy data and on data of two stress states, every resample's best is
// the one that scoring all 59400 grid states gives, and so it would be
// with the least count, 8192.
TEST(AnswerQuestion, LeadingCandidatesGiveTheBestsOfTheWholeGrid)
{
    SyntheticData a, b;
    a.count = 200;
    b.count = 100;
    a.noise = b.noise = 10.0;
    b.seed = 2;
    const std::string noisy = synthetic_data_text(state_from(75, 0, 165, 0, 0.6), a) +
                              synthetic_data_text(state_from(200, 35, 330, 40, 0.45), b);
    const std::string mixed =
        synthetic_data_text(state_from(0, 90, 120, 0, 0.5), a) + synthetic_data_text(state_from(75, 0, 165, 0, 0.6), b);
    for (const std::string& text : {noisy, mixed}) {
        const auto inverted = testing::invert(text, 2);
        const InversionRun& run = inverted->run;
        ASSERT_EQ(run.data.size(), 300u);
        ASSERT_EQ(inverted->leading.rank.size(), 12672u);
        const std::vector<std::int32_t> whole = resampled_best_ranks(
            leading_candidates(run.table.data(), run.data.size(), run.ranking.generation_of_rank, grid_point_count),
            300, 5);
        EXPECT_EQ(resampled_best_ranks(inverted->leading, 300, 5), whole);
        EXPECT_EQ(resampled_best_ranks(leading_candidates(run.table.data(), run.data.size(),
                                                          run.ranking.generation_of_rank, least_leading_candidates),
                                       300, 5),
                  whole);
    }
    // The example's 38 data get the whole grid; even the last 8192 lines
    // would have given every resample its best (its deepest measured: 1679).
    const auto example = testing::invert_file(TARSEL_EXAMPLE_DATA, 2);
    const InversionRun& run = example->run;
    ASSERT_EQ(example->leading.rank.size(), std::size_t(grid_point_count));
    const LeadingCandidates last =
        leading_candidates(run.table.data(), run.data.size(), run.ranking.generation_of_rank, 8192);
    EXPECT_EQ(resampled_best_ranks(last, 500, 5), resampled_best_ranks(example->leading, 500, 5));
}

// Each datum as read, with its line, its fit under the refined state and
// whether its misfit exceeds the limit (strictly).
TEST(AnswerQuestion, EachDatumWithItsLineAndFit)
{
    SyntheticData data;
    data.count = 12;
    data.noise = 15.0;
    // A blank line before every fourth datum, and a remark after the first.
    std::istringstream lines(synthetic_data_text(state_from(30, 60, 150, 15, 0.4), data));
    std::string text, line;
    std::vector<std::int64_t> numbers;
    for (int k = 0; std::getline(lines, line); ++k) {
        if (k % 4 == 3)
            text += "\n";
        text += line + (k == 0 ? "   first fault, a remark\n" : "\n");
        numbers.push_back(std::count(text.begin(), text.end(), '\n'));
    }
    const auto inverted = testing::invert(text, 1);
    Options options;
    options.weight_number = 1;
    options.resamples = 0;
    Answer a = answer_of(*inverted, options);
    EXPECT_FALSE(a.confidence);
    EXPECT_FALSE(a.quality);
    ASSERT_EQ(a.data.size(), 12u);
    const geometry::Matrix t = reduced_tensor(a.best.state);
    for (std::size_t j = 0; j < 12; ++j) {
        const DatumAnswer& d = a.data[j];
        EXPECT_EQ(d.datum.line, numbers[j]);
        EXPECT_EQ(d.datum.dip_direction, inverted->run.data[j].dip_direction);
        EXPECT_EQ(d.datum.slip_plunge, inverted->run.data[j].slip_plunge);
        EXPECT_EQ(d.datum.sense, inverted->run.data[j].sense);
        const DatumFit f = fit_of(t, inverted->run.data[j], 1);
        EXPECT_EQ(d.fit.misfit, f.misfit);
        EXPECT_EQ(d.fit.weight, f.weight);
        EXPECT_EQ(d.fit.normal_stress, f.normal_stress);
        EXPECT_EQ(d.fit.shear_stress, f.shear_stress);
        EXPECT_EQ(d.fit.no_shear, f.no_shear);
        EXPECT_EQ(d.beyond_limit, !f.no_shear && f.misfit > 30.0);
    }
    // A limit equal to a misfit does not exceed it; a hair below does.
    options.misfit_limit = a.data[5].fit.misfit;
    EXPECT_FALSE(answer_of(*inverted, options).data[5].beyond_limit);
    options.misfit_limit = std::nextafter(a.data[5].fit.misfit, 0.0);
    EXPECT_TRUE(answer_of(*inverted, options).data[5].beyond_limit);
}

// No plane below the shear rule is a fit: on it the state, not the datum,
// sets the predicted slip. The refinement used to turn an axis onto such a
// plane's pole and call it a perfect fit: the bundled TYM line 6 (shear
// 0.03, misfit 0.01 under the linear weight), AVB line 28 (shear 0.0000,
// sigma3 on its pole), and sets of 10 data with 20 degrees of noise. The
// refined state's objective is the sum of the reported weights, and the
// mean misfit that of the data with shear.
TEST(AnswerQuestion, NoPlaneWithoutShearIsAFit)
{
    struct Case {
        std::string name;
        std::unique_ptr<testing::Inverted> inverted;
        int weight;
    };
    std::vector<Case> cases;
    for (int weight = 1; weight <= 4; ++weight) {
        cases.push_back({"TYM", testing::invert_file(TARSEL_EXAMPLE_DATA, weight), weight});
        cases.push_back({"AVB", testing::invert_file(TARSEL_AVB_DATA, weight), weight});
    }
    const StressState states[] = {state_from(0, 90, 120, 0, 0.5), state_from(40, 0, 0, 90, 0.3),
                                  state_from(75, 0, 165, 0, 0.6), state_from(200, 35, 330, 40, 0.45)};
    for (int set = 0; set < 24; ++set) {
        SyntheticData data;
        data.count = 10;
        data.noise = 20.0;
        data.seed = std::uint64_t(500 + set);
        cases.push_back({"10 noisy data, set " + std::to_string(set),
                         testing::invert(synthetic_data_text(states[set % 4], data), 2), 2});
    }
    int below_full_shear = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + ", weight " + std::to_string(c.weight));
        Options options;
        options.weight_number = c.weight;
        options.resamples = c.name == "TYM" ? 100 : 0;
        const Answer a = answer_of(*c.inverted, options);
        double weights = 0.0, misfits = 0.0;
        std::size_t without = 0;
        for (const DatumAnswer& d : a.data) {
            SCOPED_TRACE(d.datum.line);
            EXPECT_EQ(d.fit.no_shear, d.fit.shear_stress < no_shear_limit) << d.fit.shear_stress;
            if (d.fit.no_shear) {
                EXPECT_EQ(d.fit.weight, 0.0);
                EXPECT_FALSE(d.beyond_limit);
            } else {
                misfits += d.fit.misfit;
            }
            below_full_shear += d.fit.shear_stress < full_shear;
            without += d.fit.no_shear;
            weights += d.fit.weight;
        }
        EXPECT_EQ(a.best.no_shear, without);
        EXPECT_NEAR(a.best.objective, weights, 1e-9);
        if (without < a.data.size()) {
            EXPECT_NEAR(a.best.mean_misfit, misfits / double(a.data.size() - without), 1e-9);
        }
        EXPECT_GE(a.best.objective, a.best_grid.objective);
    }
    // The cases reach the planes the rule is about.
    EXPECT_GT(below_full_shear, 0);
}

TEST(AnswerQuestion, WarningsForFewDataAndMixedStates)
{
    SyntheticData few;
    few.count = 8;
    const auto small = testing::invert(synthetic_data_text(state_from(40, 0, 0, 90, 0.3), few), 2);
    Options options;
    options.resamples = 50;
    const Answer a = answer_of(*small, options);
    ASSERT_EQ(a.warnings.size(), 1u);
    EXPECT_NE(a.warnings[0].find("fewer than 10"), std::string::npos);

    SyntheticData half;
    half.count = 20;
    const auto mixed = testing::invert(synthetic_data_text(state_from(0, 90, 120, 0, 0.5), half) +
                                           synthetic_data_text(state_from(40, 0, 130, 90, 0.5), half),
                                       2);
    const Answer b = answer_of(*mixed, options);
    ASSERT_EQ(b.warnings.size(), 1u);
    EXPECT_NE(b.warnings[0].find("several stress states"), std::string::npos);
}

TEST(AnswerQuestion, RefusesMissingOrWrongInputs)
{
    const auto inverted = testing::invert(synthetic_data_text(state_from(40, 0, 0, 90, 0.3), {}), 2);
    const Inversion good = inverted->inversion();
    struct Case {
        const char* what;
        Inversion inversion;
        Options options;
    };
    Inversion no_data = good, no_leading = good;
    no_data.data = nullptr;
    no_leading.leading = nullptr;
    Options weight0, no_resamples, level0, level101, negative;
    weight0.weight_number = 0;
    no_resamples.resamples = -1;
    level0.confidence = 0.0;
    level101.confidence = 101.0;
    negative.threads = -1;
    const Case cases[] = {{"no data", no_data, {}},
                          {"no leading candidates", no_leading, {}},
                          {"weight function 0", good, weight0},
                          {"negative resamples", good, no_resamples},
                          {"confidence 0", good, level0},
                          {"confidence 101", good, level101},
                          {"negative threads", good, negative}};
    for (const Case& c : cases)
        EXPECT_THROW(answer_question(c.inversion, c.options), Error) << c.what;
    Options without;
    without.resamples = 0;
    EXPECT_NO_THROW(answer_question(no_leading, without));
}

} // namespace
} // namespace tarsel::answer
