/*
 * Checks the reading of free-form input, first the splitting of lines into values and then the
 * conversion of a value's text. A read asks for a number of values, goes on to further lines until
 * it has them, and drops what is left of the last line. Conversions return an empty optional for
 * text they cannot take, so callers can tell a bad value from a zero.
 */
#include "free_form.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tarsel {
namespace {

// Serves lines from memory in place of a file. The index next moves on by one per call, and the
// empty optional at the end tells the reader that the input is used up.
struct Lines : LineSource {
    explicit Lines(std::vector<std::string> l) : lines(std::move(l)) {}
    std::optional<std::string> next_line() override
    {
        if (next == lines.size())
            return std::nullopt;
        return lines[next++];
    }
    std::vector<std::string> lines;
    std::size_t next = 0;
};

TEST(FreeFormReader, ValuesSeparatorsAndDiscardedRest)
{
    // The empty line yields no value, and the blank before the comma does not make an extra one.
    // Four values come from the second line, so the read of five goes on to the third for "f".
    Lines lines({"", "  a  b,c , 'd e'", "f ignored", "g"});
    FreeFormReader reader(lines);
    auto first = reader.read_values(5);
    ASSERT_TRUE(first);
    const char* expected[] = {"a", "b", "c", "d e", "f"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ((*first)[i].text, expected[i]);
    // The next read starts on the next line: "ignored" is gone.
    auto second = reader.read_values(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->front().text, "g");
    EXPECT_FALSE(reader.read_values(1));
}

TEST(FreeFormReader, QuotedValues)
{
    // A doubled quote stands for the quote; an unclosed quote runs to the
    // end of the line.
    Lines lines({"'it''s' \"say \"\"hi\"\"\",'' 'open"});
    FreeFormReader reader(lines);
    // The third value is a pair of quotes with nothing between them: an empty text, not a doubled
    // quote.
    auto values = reader.read_values(4);
    ASSERT_TRUE(values);
    const char* expected[] = {"it's", "say \"hi\"", "", "open"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((*values)[i].text, expected[i]) << i;
}

TEST(FreeFormReader, NullValues)
{
    // A comma with nothing before it gives a null value, which still counts towards the number
    // asked for. The lone comma therefore satisfies a read of one, and the next read starts at
    // "1,,3".
    Lines lines({",", "1,,3"});
    FreeFormReader reader(lines);
    auto lone = reader.read_values(1);
    ASSERT_TRUE(lone);
    EXPECT_TRUE(lone->front().null);
    EXPECT_FALSE(to_character(lone->front()));
    auto three = reader.read_values(3);
    ASSERT_TRUE(three);
    EXPECT_FALSE((*three)[0].null);
    EXPECT_TRUE((*three)[1].null);
    EXPECT_EQ((*three)[2].text, "3");
}

TEST(FreeFormConversions, RealsIntegersCharacters)
{
    struct RealCase {
        const char* text;
        std::optional<float> value;
    };
    // The exponent letter may be d as well as e. The whole text must be a number, so "12a" and
    // "1e" fail, and so does "1e40", which is beyond the largest float, about 3.4e38.
    const RealCase reals[] = {
        {"30", 30.0f},         {"30.0", 30.0f},       {"3.0E1", 30.0f},       {"-2.5", -2.5f},
        {"+.5", 0.5f},         {"7.", 7.0f},          {"1d2", 100.0f},        {"0.017453292", 0.017453292f},
        {"", std::nullopt},    {"abc", std::nullopt}, {"1e", std::nullopt},   {"1.2.3", std::nullopt},
        {"12a", std::nullopt}, {".", std::nullopt},   {"1e40", std::nullopt},
    };
    for (const RealCase& c : reals)
        EXPECT_EQ(to_real({c.text, false}), c.value) << '"' << c.text << '"';

    EXPECT_EQ(to_integer({"42", false}), 42);
    EXPECT_EQ(to_integer({"-7", false}), -7);
    // A decimal point is refused even when the value is whole, and twenty digits fail by overflow
    // instead of wrapping.
    EXPECT_FALSE(to_integer({"4.0", false}));
    EXPECT_FALSE(to_integer({"99999999999999999999", false}));
    // Only the first character counts. An empty text gives a blank, unlike a null value, which
    // gives no character.
    EXPECT_EQ(to_character({"yes", false}), 'y');
    EXPECT_EQ(to_character({"", false}), ' ');
}

} // namespace
} // namespace tarsel
