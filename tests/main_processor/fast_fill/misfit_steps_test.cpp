// The steps of each weight function's entry over the float misfit angles,
// against the weight function itself float by float.
#include "fast_fill/misfit_steps.h"

#include "fitness.h"
#include "weight_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

namespace tarsel {
namespace {

const float pi_32 = float(wf_pi);

std::int8_t misfit_entry(WeightFunction w, float x)
{
    return fitness_entry(w(x));
}

// The steps of E(x) = fitness_entry(w(x)) over the float angles.

TEST(MisfitSteps, TwoHundredStepsFromPlusToMinusHundred)
{
    for (int number = 1; number <= weight_function_count; ++number) {
        const WeightFunction w = weight_function(number);
        const std::optional<MisfitSteps> steps = find_misfit_steps(w);
        ASSERT_TRUE(steps) << number;
        // Every entry from 100 down to -100 occurs, each from its step on.
        ASSERT_EQ(steps->angle.size(), 200u) << number;
        ASSERT_EQ(steps->entry.size(), 201u) << number;
        for (std::size_t i = 0; i < steps->entry.size(); ++i)
            ASSERT_EQ(steps->entry[i], 100 - int(i)) << number;
        EXPECT_EQ(misfit_entry(w, 0.0f), 100);
        EXPECT_EQ(misfit_entry(w, pi_32), -100);
        for (std::size_t i = 0; i < steps->angle.size(); ++i) {
            const float x = steps->angle[i];
            ASSERT_EQ(misfit_entry(w, x), steps->entry[i + 1]) << number << " at step " << i;
            ASSERT_EQ(misfit_entry(w, std::nextafter(x, 0.0f)), steps->entry[i]) << number << " before step " << i;
        }
    }
    // Steps at named angles: the linear function's entry 50 starts just
    // after PI/4 (where it is exactly 50), its entry 0 just after PI/2.
    const std::optional<MisfitSteps> linear = find_misfit_steps(weight_linear);
    ASSERT_TRUE(linear);
    EXPECT_LT(linear->angle[49], float(wf_pi_4));
    EXPECT_GT(linear->angle[50], float(wf_pi_4));
    EXPECT_NEAR(linear->angle[99], wf_pi / 2 * (1 - 0.5 / 100), 1e-6);
}

// The steps hold for every float within 4096 of a step, and for a sample of
// one float in 1021 over the whole range (bench/steps_check tests them all).
TEST(MisfitSteps, AgreeWithTheWeightFunctionsFloatByFloat)
{
    const std::uint32_t top = std::bit_cast<std::uint32_t>(pi_32);
    for (int number = 1; number <= weight_function_count; ++number) {
        const WeightFunction w = weight_function(number);
        const std::optional<MisfitSteps> steps = find_misfit_steps(w);
        ASSERT_TRUE(steps);
        const auto expected = [&](float x) {
            const auto i = std::upper_bound(steps->angle.begin(), steps->angle.end(), x) - steps->angle.begin();
            return steps->entry[std::size_t(i)];
        };
        std::size_t checked = 0;
        for (float step : steps->angle) {
            const std::uint32_t s = std::bit_cast<std::uint32_t>(step);
            for (std::uint32_t b = s - 4096; b <= std::min(top, s + 4096); ++b, ++checked) {
                const float x = std::bit_cast<float>(b);
                ASSERT_EQ(misfit_entry(w, x), expected(x)) << "function " << number << " at " << x;
            }
        }
        for (std::uint32_t b = 0; b <= top; b += 1021, ++checked) {
            const float x = std::bit_cast<float>(b);
            ASSERT_EQ(misfit_entry(w, x), expected(x)) << "function " << number << " at " << x;
        }
        EXPECT_GT(checked, 2000000u);
    }
}

} // namespace
} // namespace tarsel
