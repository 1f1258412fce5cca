// The words the notations share: senses, quadrant bearings, compass letters.
#include "common/error.h"
#include "notations/words.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace tarsel::notations;
using tarsel::Error;

TEST(Words, SensesAndCompassLetters)
{
    const std::pair<const char*, char> senses[] = {
        {"N", 'N'},       {"n", 'N'}, {"Normal", 'N'},  {"R", 'R'}, {"reverse", 'R'},   {"THRUST", 'R'},
        {"inverse", 'R'}, {"D", 'D'}, {"Dextral", 'D'}, {"s", 'S'}, {"SINISTRAL", 'S'},
    };
    for (const auto& [word, letter] : senses)
        EXPECT_EQ(sense_letter(word), letter) << word;
    // The whole word must match: "normally" and "NR" begin with a valid letter and still give no
    // sense.
    for (const char* word : {"", "T", "normally", "left", "NR"})
        EXPECT_FALSE(sense_letter(word)) << word;

    // The angle is turned from the first letter toward the last: N30W is 360 - 30 = 330, S45E is
    // 180 - 45 = 135 and S45W is 180 + 45 = 225.
    const std::pair<const char*, double> bearings[] = {{"N30E", 30},  {"n30w", 330}, {"S45W", 225},
                                                       {"S45E", 135}, {"N0E", 0},    {"S90W", 270}};
    for (const auto& [text, azimuth] : bearings)
        EXPECT_EQ(quadrant_bearing(text), azimuth) << text;
    for (const char* text : {"30", "N30", "E30N", "N+30E", "NE"})
        EXPECT_FALSE(quadrant_bearing(text)) << text;
    // Text of another form gives no value, but a bearing of the right form with an angle beyond 90
    // is an error.
    EXPECT_THROW(quadrant_bearing("N95E"), Error);
    EXPECT_EQ(compass_azimuth("sw"), 225.0);
    EXPECT_FALSE(compass_azimuth("NNE"));
}

} // namespace
