// The quality letter on many data sets made from known states, with fixed
// seeds (CTest label validation, some minutes): noisy sets rarely get A,
// sets mixed from two stress states almost never, good sets mostly do.
// The bounds were tuned on other seeds (tarsel_answer_bench quality).
#include "testing/known_states.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tarsel::answer {
namespace {

using testing::LetterCounts;

// The counts as a line, also printed: the log of the run is the table
// docs/answer.md quotes.
std::string told(const std::string& what, const LetterCounts& c)
{
    std::string text = what + ":";
    for (char l = 'A'; l <= 'E'; ++l)
        text += "  " + std::string(1, l) + " " + std::to_string(c.of(l));
    text += "  of " + std::to_string(c.sets);
    std::printf("%s\n", text.c_str());
    return text;
}

// 20 degrees of noise: A in at most 10 % of the sets, at 25 and at 40 data.
TEST(QualityValidation, NoisySetsRarelyGetA)
{
    for (int count : {25, 40}) {
        const LetterCounts c = testing::letters_of_one_state(count, 20.0, 100, 7000000 + 1000 * std::uint64_t(count));
        const std::string line = told(std::to_string(count) + " data, 20 degrees", c);
        EXPECT_LE(c.of('A'), 10) << line;
    }
}

// 60 % normal faulting, 40 % of another state, 5 degrees of noise: A in
// at most 2 of 50 sets of each mixture, at 40 and at 100 data.
TEST(QualityValidation, MixedStatesAlmostNeverGetA)
{
    std::uint64_t seed = 7100000;
    for (const testing::Mixture& m : testing::two_state_mixtures())
        for (int count : {40, 100}) {
            const LetterCounts c = testing::letters_of_mixture(m, count, 50, seed);
            seed += 1000;
            const std::string line = told(std::string(m.name) + ", " + std::to_string(count) + " data", c);
            EXPECT_LE(c.of('A'), 2) << line;
        }
}

// A letter that refused A to everything would pass the two above: good
// sets (40 data with 5 degrees of noise, 100 with 10) get A in most
// sets, and below 25 data none does.
TEST(QualityValidation, GoodSetsGetA)
{
    const LetterCounts five = testing::letters_of_one_state(40, 5.0, 50, 7200000);
    const std::string five_told = told("40 data, 5 degrees", five);
    EXPECT_GE(five.of('A'), 40) << five_told;
    const LetterCounts ten = testing::letters_of_one_state(100, 10.0, 50, 7300000);
    const std::string ten_told = told("100 data, 10 degrees", ten);
    EXPECT_GE(ten.of('A'), 40) << ten_told;
    const LetterCounts fewer = testing::letters_of_one_state(24, 5.0, 20, 7400000);
    const std::string fewer_told = told("24 data, 5 degrees", fewer);
    EXPECT_EQ(fewer.of('A'), 0) << fewer_told;
    EXPECT_GE(fewer.of('B'), 10) << fewer_told;
}

} // namespace
} // namespace tarsel::answer
