#include "answer/resample_step.h"

#include "answer/refine.h"
#include "answer/resampling.h"
#include "testing/answer_testing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarsel::answer {
namespace {

using testing::state_from;

double largest_axis_angle(const StressState& a, const StressState& b)
{
    return std::max({geometry::angle_between_lines(a.sigma1, b.sigma1),
                     geometry::angle_between_lines(a.sigma2, b.sigma2),
                     geometry::angle_between_lines(a.sigma3, b.sigma3)});
}

// With every datum drawn once the resample's objective is the whole
// data's: for data from a state between grid points, the steps carry the
// best grid state most of the way to the refined state, under a smooth
// weight (cosine) and the kinked linear one.
TEST(SteppedState, CarriesTheGridStateTowardsTheObjectivesBest)
{
    for (int weight : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "weight " << weight);
        SyntheticData o;
        o.count = 300;
        o.noise = 10.0;
        o.seed = 41;
        const auto inverted = testing::invert(synthetic_data_text(state_from(207, 31, 331, 44, 0.47), o), weight);
        const std::vector<PlaneSlip> data = plane_slips_of(inverted->run.data);
        const DoubleWeightFunction w = double_weight_function(weight);
        const Refinement refined = refine(*inverted->run.ranked, data, w);
        const StressState grid = state_of((*inverted->run.ranked)[grid_point_count - 1]);
        const Draws all{data, std::vector<double>(data.size(), 1.0)};
        const StressState s = stepped_state(grid, all, w);
        const double before = largest_axis_angle(grid, refined.state), after = largest_axis_angle(s, refined.state);
        EXPECT_GT(before, 1.0);
        EXPECT_LT(after, 0.1 * before) << before;
        EXPECT_LT(std::fabs(s.phi - refined.state.phi), std::max(0.02, 0.3 * std::fabs(grid.phi - refined.state.phi)));
        EXPECT_GE(objective_of(s, all, w), objective_of(grid, all, w));
    }
}

// From linearised_from data on the steps run on the refined state's linear
// model. On a resample's own exact objective its state scores about as
// well as the exact steps' (better, mostly: those stop after 12 steps) but
// for a resample now and then whose model bends away (here one of eight,
// 0.9 below under both weights, 2.4 degrees from the refined state): the
// checked step then takes the exact steps, never below the grid state.
TEST(LinearisedStep, ScoresAsTheExactStepsAndNeverBelowTheGridState)
{
    for (int weight : {2, 1}) {
        SCOPED_TRACE(::testing::Message() << "weight " << weight);
        SyntheticData o;
        o.count = int(linearised_from) + 100;
        o.noise = 10.0;
        o.seed = 43;
        const auto inverted = testing::invert(synthetic_data_text(state_from(118, 52, 12, 11, 0.35), o), weight);
        const std::vector<PlaneSlip> data = plane_slips_of(inverted->run.data);
        const DoubleWeightFunction w = double_weight_function(weight);
        const StressState refined = refine(*inverted->run.ranked, data, w).state;
        const StressState grid = state_of((*inverted->run.ranked)[grid_point_count - 1]);
        const Linearised l = linearised_at(refined, data, w);
        int as_well = 0, resamples = 8;
        for (std::uint64_t r = 0; r < std::uint64_t(resamples); ++r) {
            SCOPED_TRACE(r);
            std::vector<std::int16_t> counts(data.size());
            draw_counts(5, r, data.size(), counts.data());
            const Draws draws = draws_of(data, 5, r);
            const double exact = objective_of(stepped_state(grid, draws, w), draws, w);
            const double linear = objective_of(linearised_step(l, grid, counts.data(), w), draws, w);
            as_well += linear >= exact - 0.05;
            const StressState checked = checked_linearised_step(l, grid, draws, counts.data(), w);
            EXPECT_GE(objective_of(checked, draws, w), objective_of(grid, draws, w));
            EXPECT_GE(objective_of(checked, draws, w), std::min(linear, exact));
        }
        EXPECT_GE(as_well, resamples - 2);
    }
}

// The model leaves the shear stress of a plane unmodelled where no step
// within linear_reach can bring it into the rule's rise: the states are
// those of the model that follows every plane's shear stress. Planes of
// any shear, so that some lie near the rise.
TEST(LinearisedStep, PlanesFarFromTheRiseNeedNoShearModel)
{
    SyntheticData o;
    o.count = 300;
    o.noise = 10.0;
    o.seed = 44;
    o.min_shear = 0.0;
    const auto inverted = testing::invert(synthetic_data_text(state_from(118, 52, 12, 11, 0.35), o), 2);
    const std::vector<PlaneSlip> data = plane_slips_of(inverted->run.data);
    const DoubleWeightFunction w = double_weight_function(2);
    const StressState refined = refine(*inverted->run.ranked, data, w).state;
    const StressState grid = state_of((*inverted->run.ranked)[grid_point_count - 1]);
    const Linearised l = linearised_at(refined, data, w);
    Linearised every = l;
    std::fill(every.near_rise.begin(), every.near_rise.end(), char(1));
    const auto near = std::count(l.near_rise.begin(), l.near_rise.end(), char(1));
    EXPECT_GT(near, 0);
    EXPECT_LT(near, std::ptrdiff_t(data.size()) / 2);
    for (std::uint64_t r = 0; r < 8; ++r) {
        SCOPED_TRACE(r);
        std::vector<std::int16_t> counts(data.size());
        draw_counts(5, r, data.size(), counts.data());
        const StressState a = linearised_step(l, grid, counts.data(), w);
        const StressState b = linearised_step(every, grid, counts.data(), w);
        EXPECT_LT(geometry::angle_between_lines(a.sigma1, b.sigma1), 1e-6);
        EXPECT_LT(geometry::angle_between_lines(a.sigma3, b.sigma3), 1e-6);
        EXPECT_NEAR(a.phi, b.phi, 1e-8);
    }
}

// The draws of a resample are its draw counts, the data it missed left
// out.
TEST(DrawsOf, TheResamplesCounts)
{
    std::vector<PlaneSlip> data(50);
    for (std::size_t j = 0; j < data.size(); ++j)
        data[j].normal = {double(j), 0.0, 0.0};
    const Draws d = draws_of(data, 3, 7);
    double total = 0.0;
    for (std::size_t k = 0; k < d.data.size(); ++k) {
        EXPECT_GE(d.counts[k], 1.0);
        total += d.counts[k];
        if (k > 0) {
            EXPECT_GT(d.data[k].normal.x, d.data[k - 1].normal.x);
        }
    }
    EXPECT_EQ(total, 50.0);
    EXPECT_LT(d.data.size(), data.size());
}

// A state drawn towards another: the turn between them scaled (the same
// axis, a share of the angle), whichever ends of the axes are given, and
// Phi's difference.
TEST(Towards, ScalesTheTurnAndPhi)
{
    const StressState refined = state_from(30, 10, 130, 50, 0.4);
    const geometry::Vector about = geometry::unit({1, 2, 3});
    StressState s = rotated(refined, geometry::rotation_about(about, 12.0));
    s.phi = 0.6;
    StressState flipped = s;
    flipped.sigma1 = -s.sigma1;
    flipped.sigma2 = -s.sigma2;
    for (const StressState& given : {s, flipped})
        for (double share : {0.0, 0.5, 0.9, 1.0}) {
            SCOPED_TRACE(::testing::Message() << "share " << share);
            const StressState t = towards(refined, given, share);
            const StressState expected = rotated(refined, geometry::rotation_about(about, share * 12.0));
            for (auto axis : {&StressState::sigma1, &StressState::sigma2, &StressState::sigma3})
                EXPECT_LT(geometry::angle_between_lines(expected.*axis, t.*axis), 1e-6);
            EXPECT_NEAR(geometry::dot(geometry::cross(t.sigma1, t.sigma2), t.sigma3), 1.0, 1e-12);
            EXPECT_NEAR(t.phi, 0.4 + share * 0.2, 1e-12);
        }
    EXPECT_NEAR(small_sample_share(20), std::sqrt(0.8), 1e-15);
    EXPECT_NEAR(small_sample_share(1000), std::sqrt(0.996), 1e-15);
    EXPECT_EQ(small_sample_share(4), 0.0);
}

} // namespace
} // namespace tarsel::answer
