/*
 * Synthetic fault data made from known stress states is run through kinematics_of, and the results
 * are held against the axes that went in. Noise-free data must give exact percentages, and noisy
 * data must stay within tolerances. Further checks cover the confidence cones from resampling and
 * the refusal of bad input. The tests share a table of states and a helper that turns a state,
 * count, noise and seed into data.
 */
#include "kinematics/kinematics.h"

#include "common/error.h"
#include "fault_data.h"
#include "testing/answer_testing.h"
#include "testing/synthetic_data.h"

#include <gtest/gtest.h>

namespace tarsel::kinematics {
namespace {

using answer::StressState;
using answer::SyntheticData;
using answer::testing::state_from;

FaultSlipData data_from(const StressState& state, int count, double noise, std::uint64_t seed)
{
    SyntheticData options;
    options.count = count;
    options.noise = noise;
    options.seed = seed;
    FaultSlipData data = answer::synthetic_data(state, options);
    return data;
}

// Sigma1 is vertical in the first state, neither axis is in the second, sigma3 is in the third,
// and the last two are oblique.
const StressState states[] = {state_from(0, 90, 120, 0, 0.5), state_from(40, 0, 130, 0, 0.4),
                              state_from(75, 0, 165, 90, 0.6), state_from(200, 35, 330, 40, 0.45),
                              state_from(313, 52, 80, 25, 0.3)};

// Every fault slipping along its shear traction holds sigma1 in its
// compressional dihedron and sigma3 in its extensional one.
TEST(Kinematics, TrueAxesOfNoiseFreeDataAtTheExtremes)
{
    Options options;
    // Zero resamples is a valid setting and leaves the cones unset, as checked below.
    options.resamples = 0;
    std::uint64_t seed = 1;
    for (const StressState& truth : states) {
        const Kinematics k = kinematics_of(data_from(truth, 40, 0.0, seed++), &truth, options);
        // The percentages are optional and can be dereferenced here because a true state was
        // passed; with nullptr sigma1_percent stays empty.
        EXPECT_EQ(*k.sigma1_percent, 100.0);
        EXPECT_EQ(*k.sigma3_percent, 0.0);
        EXPECT_EQ(k.dihedra.max_percent, 100.0);
        EXPECT_EQ(k.dihedra.min_percent, 0.0);
        ASSERT_TRUE(k.dihedra.full && k.dihedra.empty);
        // The regions' centres lie near the axes they hold.
        EXPECT_LT(geometry::angle_between_lines(k.dihedra.full->centre, truth.sigma1), 20.0);
        EXPECT_LT(geometry::angle_between_lines(k.dihedra.empty->centre, truth.sigma3), 20.0);
        EXPECT_FALSE(k.cones);
    }
}

TEST(Kinematics, TrueAxesOfNoisyDataNearTheExtremes)
{
    Options options;
    options.resamples = 0;
    std::uint64_t seed = 11;
    for (const StressState& truth : states)
        for (int repeat = 0; repeat < 4; ++repeat) {
            const Kinematics k = kinematics_of(data_from(truth, 40, 5.0, seed), &truth, options);
            // With 40 faults each counts 2.5 percent, so 95 percent lets at most two faults fail
            // to compress sigma1.
            EXPECT_GE(*k.sigma1_percent, 95.0) << seed;
            EXPECT_LE(*k.sigma3_percent, 5.0) << seed;
            // The linked Bingham axes of a single state's faults lie near
            // its sigma1 and sigma3.
            EXPECT_LT(geometry::angle_between_lines(k.averages.linked.axes[0], truth.sigma1), 25.0) << seed;
            // The linked axes run from shortening to extension, so sigma3 is matched by index 2,
            // not 1.
            EXPECT_LT(geometry::angle_between_lines(k.averages.linked.axes[2], truth.sigma3), 25.0) << seed;
            ++seed;
        }
}

TEST(Kinematics, ConesFromTheResamplesWidenWithNoise)
{
    Options options;
    options.resamples = 200;
    options.seed = 7;
    // State, count and seed are shared, so only the noise level separates the two sets.
    const FaultSlipData quiet = data_from(states[3], 60, 2.0, 3), noisy = data_from(states[3], 60, 20.0, 3);
    options.threads = 1;
    const Kinematics one = kinematics_of(noisy, nullptr, options);
    options.threads = 4;
    const Kinematics four = kinematics_of(noisy, nullptr, options);
    const Kinematics narrow = kinematics_of(quiet, nullptr, options);
    // Stops the test before the cones are dereferenced if any run left them unset.
    ASSERT_TRUE(one.cones && four.cones && narrow.cones);
    EXPECT_FALSE(one.sigma1_percent);
    for (int k = 0; k < 3; ++k) {
        // The same resamples whatever the thread count.
        EXPECT_EQ(one.cones->linked[k], four.cones->linked[k]);
        EXPECT_EQ(one.cones->p[k], four.cones->p[k]);
        EXPECT_EQ(one.cones->t[k], four.cones->t[k]);
        EXPECT_GT(one.cones->linked[k], 0.0);
    }
    EXPECT_LT(narrow.cones->linked[0], one.cones->linked[0]);
    EXPECT_LT(narrow.cones->linked[2], one.cones->linked[2]);
    EXPECT_LT(narrow.cones->p[0], one.cones->p[0]);
    EXPECT_LT(narrow.cones->t[0], one.cones->t[0]);
    // A level of 100 percent is the largest angle, a lower one no larger.
    options.level = 100.0;
    const Kinematics all = kinematics_of(noisy, nullptr, options);
    // Data, seed and resample count match those of the earlier run, so the level alone can change
    // the angle.
    EXPECT_GE(all.cones->linked[0], one.cones->linked[0]);
}

TEST(Kinematics, RefusesNoDataAndBadOptions)
{
    Options options;
    EXPECT_THROW(kinematics_of({}, nullptr, options), Error);
    const FaultSlipData data = data_from(states[0], 10, 0.0, 1);
    // Zero is outside the accepted levels, while 100 is accepted above.
    options.level = 0.0;
    EXPECT_THROW(kinematics_of(data, nullptr, options), Error);
    // A valid level is put back so that only the negative resample count can cause the next throw.
    options.level = 95.0;
    options.resamples = -1;
    EXPECT_THROW(kinematics_of(data, nullptr, options), Error);
}

} // namespace
} // namespace tarsel::kinematics
