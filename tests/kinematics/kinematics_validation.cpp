// How often data made from known states hold their true axes where the
// right dihedra say: over many sets of random states, not the few the
// ordinary suite checks. Labelled validation (seconds, not minutes).
#include "kinematics/kinematics.h"

#include "fault_data.h"
#include "testing/answer_testing.h"
#include "testing/synthetic_data.h"

#include <gtest/gtest.h>

#include <random>

namespace tarsel::kinematics {
namespace {

using answer::StressState;
using answer::testing::state_from;

// 40 data at 5 degrees of noise put the true sigma1 where at least 95 %
// of them compress and sigma3 where at most 5 % do, but for the sets in
// which the noise turns a plane of three faults or more (their own or the
// auxiliary one) across an axis: measured, 15 of these 1000 sets for each
// axis.
TEST(KinematicsValidation, NoisyDataHoldTheTrueAxesAtTheExtremes)
{
    constexpr int sets = 1000;
    Options options;
    options.resamples = 0;
    std::mt19937_64 random(99);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    int short1 = 0, short3 = 0, both = 0;
    for (int s = 0; s < sets; ++s) {
        const StressState truth = state_from(360.0 * uniform(random), 90.0 * uniform(random), 360.0 * uniform(random),
                                             90.0 * uniform(random), 0.05 + 0.9 * uniform(random));
        answer::SyntheticData made;
        made.count = 40;
        made.noise = 5.0;
        made.seed = std::uint64_t(1000 + s);
        FaultSlipData data = answer::synthetic_data(truth, made);
        const Kinematics k = kinematics_of(data, &truth, options);
        short1 += *k.sigma1_percent < 95.0;
        short3 += *k.sigma3_percent > 5.0;
        both += *k.sigma1_percent >= 95.0 && *k.sigma3_percent <= 5.0;
    }
    RecordProperty("sigma1_below_95", short1);
    RecordProperty("sigma3_above_5", short3);
    EXPECT_LE(short1, sets * 3 / 100);
    EXPECT_LE(short3, sets * 3 / 100);
    EXPECT_GE(both, sets * 95 / 100);
}

} // namespace
} // namespace tarsel::kinematics
