// The refinement against many starts on small noisy sets (CTest label
// validation, about three minutes): the sets of tarsel_answer_bench starts
// at 10 data and 10 degrees of noise, on which ten starts fell short of 300
// by more than a hundredth of a datum's weight in 3 of 1000 sets; the
// count chosen for 10 data must not.
#include "answer/refine.h"

#include "testing/answer_testing.h"
#include "testing/known_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarsel::answer {
namespace {

TEST(RefineValidation, SmallNoisySetsReachTheBestOfManyStarts)
{
    const DoubleWeightFunction w = double_weight_function(2);
    std::uint64_t x = 20261219;
    int missed = 0;
    for (int set = 0; set < 1000; ++set) {
        SyntheticData options;
        options.count = 10;
        options.noise = 10.0;
        options.seed = std::uint64_t(set + 1);
        const InversionRun run =
            run_inversion_on_text(synthetic_data_text(testing::random_state_in_sequence(x), options), 2);
        const std::vector<PlaneSlip> planes = plane_slips_of(run.data);
        RefinementTolerances many;
        many.starts = 300;
        const double gain =
            refine(*run.ranked, planes, w, 2, many).objective - refine(*run.ranked, planes, w, 2).objective;
        if (gain > 0.01) {
            ++missed;
            ADD_FAILURE() << "set " << set << " (seed " << set + 1 << ") missed by " << gain;
        }
    }
    EXPECT_EQ(missed, 0);
}

} // namespace
} // namespace tarsel::answer
