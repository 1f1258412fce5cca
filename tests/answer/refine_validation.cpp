// The refinement against many starts on small noisy sets (CTest label
// validation, about three minutes): the sets of tarsel_answer_bench starts
// at 10 data and 10 degrees of noise, on which ten starts fell short of 300
// by more than a hundredth of a datum's weight in 3 of 1000 sets; the
// count chosen for 10 data must not.
#include "answer/refine.h"

#include "testing/answer_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarsel::answer {
namespace {

// The bench's random states: sigma1 uniform over the sphere, sigma2
// uniform about it, Phi uniform in [0.05, 0.95].
StressState random_state(std::uint64_t& x)
{
    const auto uniform = [&x] {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        return double(x >> 11) * 0x1.0p-53;
    };
    const double z = 2.0 * uniform() - 1.0, a = 2.0 * 3.141592653589793 * uniform();
    const geometry::Vector s1{std::sqrt(1.0 - z * z) * std::cos(a), std::sqrt(1.0 - z * z) * std::sin(a), z};
    const geometry::Vector helper = std::fabs(s1.z) < 0.9 ? geometry::Vector{0, 0, 1} : geometry::Vector{1, 0, 0};
    const geometry::Vector u = geometry::unit(geometry::cross(s1, helper)), v = geometry::cross(s1, u);
    const double b = 2.0 * 3.141592653589793 * uniform();
    const geometry::Vector s2 = std::cos(b) * u + std::sin(b) * v;
    return {s1, s2, geometry::cross(s1, s2), 0.05 + 0.9 * uniform()};
}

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
        const InversionRun run = run_inversion_on_text(synthetic_data_text(random_state(x), options), 2);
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
