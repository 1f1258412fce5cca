/*
 * Checks decimal_to_float from two sides: short texts with results written out by hand, and a long
 * list whose results must match strtof bit for bit. The table goes through both ExponentLetters
 * settings, the list through e_or_d alone. An empty result can mean a text outside the grammar or
 * a number too large for a float; is_decimal_number separates the two.
 */
#include "common/decimal_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tarsel {
namespace {

// The grammar, and where the two programs' rules part: only the console
// program's free-form reading takes a D exponent.
TEST(DecimalNumber, Grammar)
{
    struct Case {
        const char* text;
        std::optional<float> e_or_d, e_only;
    };
    const Case cases[] = {
        {"30", 30.0f, 30.0f},
        {"30.0", 30.0f, 30.0f},
        {"3.0E1", 30.0f, 30.0f},
        {"3e1", 30.0f, 30.0f},
        {"-2.5", -2.5f, -2.5f},
        {"+.5", 0.5f, 0.5f},
        {"7.", 7.0f, 7.0f},
        {"1e+2", 100.0f, 100.0f},
        {"1d2", 100.0f, std::nullopt},
        {"1D-3", 0.001f, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"1e", std::nullopt, std::nullopt},
        {"1e+", std::nullopt, std::nullopt},
        {"1.2.3", std::nullopt, std::nullopt},
        {"12a", std::nullopt, std::nullopt},
        {" 12", std::nullopt, std::nullopt},
        {"12 ", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        // Numbers of the grammar, but too large for a float.
        {"1e40", std::nullopt, std::nullopt},
        {"-1e40", std::nullopt, std::nullopt},
    };
    // The table refuses this text as a float, yet the grammar accepts it, so the refusal there
    // comes from its size alone.
    EXPECT_TRUE(is_decimal_number("-1e40", ExponentLetters::e_only));
    for (const Case& c : cases) {
        EXPECT_EQ(decimal_to_float(c.text, ExponentLetters::e_or_d), c.e_or_d) << c.text;
        EXPECT_EQ(decimal_to_float(c.text, ExponentLetters::e_only), c.e_only) << c.text;
    }
}

// The reals read are the floats nearest to the decimal text, as strtof
// gives them: halfway cases, long mantissas, the edges of the float range.
TEST(DecimalNumber, ValuesAreTheNearestFloats)
{
    // 16777217 lies halfway between the floats 16777216 and 16777218 and goes to the even one,
    // 16777216. 1.000000059604644775390625 is halfway above 1 and gives 1, while the longer text
    // ending in 01 is just past it and gives the next float up.
    std::vector<std::string> texts = {"0.1",
                                      "16777217",
                                      "16777219",
                                      "33554435",
                                      "1.00000005960464477539062500001",
                                      "1.000000059604644775390625",
                                      "3.4028235e38",
                                      "3.4028236e38",
                                      "3.40282357e38",
                                      "1e-38",
                                      "1.17549435e-38",
                                      "1e-40",
                                      "1.4e-45",
                                      "7e-46",
                                      "1e-50",
                                      "-0",
                                      "-0.0e5",
                                      "123456789012345678901234567890",
                                      "0.000000000000000000000000000001",
                                      "359.99999",
                                      "89.95",
                                      "+45.05",
                                      "1D-3",
                                      ".000000000000000000000000000000000000000000001"};
    std::mt19937 random(12345);
    for (int i = 0; i < 3000; ++i) {
        const std::uint32_t mantissa = random() % 1000000000u;
        const int exponent = int(random() % 90) - 50;
        // Every third text has no point, so its digits run together: parts 12 and 7 with exponent
        // 3 give 127e3 there and 12.7e3 otherwise.
        texts.push_back(std::to_string(mantissa) + (i % 3 == 0 ? "" : ".") + std::to_string(random() % 1000) + "e" +
                        std::to_string(exponent));
    }
    for (const std::string& text : texts) {
        std::string c_text = text;
        // strtof knows no D exponent and would read 1D-3 as 1, so its copy gets an e;
        // decimal_to_float still sees the D.
        for (char& ch : c_text)
            if (ch == 'D')
                ch = 'e';
        const float expected = std::strtof(c_text.c_str(), nullptr);
        const auto value = decimal_to_float(text, ExponentLetters::e_or_d);
        // strtof gives infinity past the float range, where decimal_to_float gives nothing. Too
        // small a number is no failure: 1e-50 gives 0.
        if (std::isinf(expected)) {
            EXPECT_FALSE(value) << text;
            continue;
        }
        ASSERT_TRUE(value) << text;
        // Bits are compared because -0 and 0 are equal as floats, and the sign of -0 must survive.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*value), std::bit_cast<std::uint32_t>(expected)) << text;
    }
}

} // namespace
} // namespace tarsel
