// A quick look at the quality letter on data made from known states, in
// the ordinary suite; the long measurement is quality_validation_test.cpp.
#include "testing/known_states.h"

#include <gtest/gtest.h>

namespace tarsel::answer {
namespace {

TEST(QualitySmoke, NoisyMixedAndGoodSets)
{
    const testing::LetterCounts noisy = testing::letters_of_one_state(40, 20.0, 10, 9000000);
    EXPECT_LE(noisy.of('A'), 2) << "40 data, 20 degrees of noise";
    for (const testing::Mixture& m : testing::two_state_mixtures())
        EXPECT_EQ(testing::letters_of_mixture(m, 40, 4, 9100000).of('A'), 0) << m.name;
    const testing::LetterCounts good = testing::letters_of_one_state(40, 5.0, 10, 9200000);
    EXPECT_GE(good.of('A'), 7) << "40 data, 5 degrees of noise";
}

} // namespace
} // namespace tarsel::answer
