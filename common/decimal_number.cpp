/*
 * Tests decimal text against a strict grammar before a float is made from it, because the library
 * conversions also take words such as inf and nan. The same test afterwards tells a malformed text
 * from one that is too large. The double reader has no such test: it hands the text to from_chars
 * and checks the outcome.
 */
#include "decimal_number.h"

#include "error.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tarsel {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_exponent_letter(char c, ExponentLetters letters)
{
    return c == 'e' || c == 'E' || (letters == ExponentLetters::e_or_d && (c == 'd' || c == 'D'));
}

} // namespace

bool is_decimal_number(std::string_view s, ExponentLetters letters)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < s.size() && is_digit(s[i]))
            ++i;
        return i - start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass but "." fails.
    std::size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < s.size() && is_exponent_letter(s[i], letters)) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == s.size();
}

std::optional<float> decimal_to_float(std::string_view text, ExponentLetters letters)
{
    // This also turns away the empty text, so front() below has a character to read.
    if (!is_decimal_number(text, letters))
        return std::nullopt;
    // from_chars wants no plus sign and e for the exponent letter.
    std::string copy(text.front() == '+' ? text.substr(1) : text);
    // The grammar leaves d only as the exponent letter: 1.5D3 becomes 1.5e3, read as 1500.
    for (char& c : copy)
        if (c == 'd' || c == 'D')
            c = 'e';
    float value = 0.0f;
    const char* const last = copy.data() + copy.size();
    const auto [end, error] = std::from_chars(copy.data(), last, value);
    if (error == std::errc() && end == last)
        return value;
    // Out of range for from_chars: strtof rounds a tiny value to its nearest
    // subnormal or zero, a huge one to infinity.
    const float result = std::strtof(copy.c_str(), nullptr);
    if (std::isinf(result))
        return std::nullopt;
    return result;
}

std::string not_a_float_reason(std::string_view what, std::string_view text, ExponentLetters letters)
{
    const std::string value = std::string("the ") + std::string(what) + " \"" + printable(text) + "\"";
    if (is_decimal_number(text, letters))
        return value + " is not a number Tarsel can hold (larger than 3.4e38 in size)";
    return value + " is no number";
}

std::optional<double> finite_double(std::string_view text)
{
    const char* begin = text.data();
    const char* const end = begin + text.size();
    // "+5" loses its plus; "+-5" keeps it, and from_chars then refuses the text instead of reading
    // -5.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    double value = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // from_chars stops quietly at the first character it cannot use and accepts inf, so both the
    // stopping place and the value are checked.
    if (begin == end || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace tarsel
