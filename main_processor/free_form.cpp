/*
 * Splits text lines into values and converts them on request. scan_value cuts one view out of a
 * line and moves the position past it; the reader repeats this through scan_values until it has
 * the number asked for, then hands back owned copies. The conversions work on one value at a time
 * and answer nothing for a null.
 */
#include "free_form.h"

#include "common/decimal_number.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tarsel {

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool scan_value(std::string_view line, std::size_t& pos, FreeFormValueView& value)
{
    while (pos < line.size() && is_blank(line[pos]))
        ++pos;
    if (pos == line.size())
        return false;
    value = FreeFormValueView{};
    // The previous value has already consumed its own comma, so one met here stands for a null:
    // 1,,2 gives 1, null, 2, while a comma ending the line adds no value.
    if (line[pos] == ',') {
        value.null = true;
        ++pos;
        return true;
    }
    if (line[pos] == '\'' || line[pos] == '"') {
        // A doubled quote inside stands for the quote itself.
        const char quote = line[pos++];
        value.quote = quote;
        const std::size_t start = pos;
        // A quote left open takes the rest of the line, since end then stays at the line's size.
        std::size_t end = line.size();
        while (pos < line.size()) {
            if (line[pos] == quote) {
                // The pair must be looked for before the closing quote, or 'it''s' would end after
                // it.
                if (pos + 1 < line.size() && line[pos + 1] == quote) {
                    value.doubled_quotes = true;
                    pos += 2;
                    continue;
                }
                end = pos++;
                break;
            }
            ++pos;
        }
        value.text = line.substr(start, std::min(end, pos) - start);
    } else {
        const std::size_t start = pos;
        while (pos < line.size() && !is_blank(line[pos]) && line[pos] != ',')
            ++pos;
        value.text = line.substr(start, pos - start);
    }
    // The value's own separator: blanks and at most one comma.
    while (pos < line.size() && is_blank(line[pos]))
        ++pos;
    if (pos < line.size() && line[pos] == ',')
        ++pos;
    return true;
}

std::string value_text(const FreeFormValueView& value)
{
    if (!value.doubled_quotes)
        return std::string(value.text);
    std::string text;
    // Quotes of the value's own kind occur in the text only in pairs, as scan_value ends at a
    // single one, so skipping one after each is right.
    for (std::size_t i = 0; i < value.text.size(); ++i) {
        text += value.text[i];
        if (value.text[i] == value.quote)
            ++i; // the second of the pair
    }
    return text;
}

std::optional<std::vector<FreeFormValue>> FreeFormReader::read_values(int count)
{
    std::vector<FreeFormValue> values;
    std::string line;
    const auto next_line = [&]() -> std::optional<std::string_view> {
        auto next = source_.next_line();
        if (!next)
            return std::nullopt;
        line = std::move(*next);
        return std::string_view(line);
    };
    // The text is copied at once because the view points into line, which the next line read
    // overwrites.
    const auto take = [&](const FreeFormValueView& view) { values.push_back({value_text(view), view.null}); };
    if (!scan_values(count, next_line, take))
        return std::nullopt;
    return values;
}

std::optional<long long> FreeFormReader::read_integer()
{
    auto values = read_values(1);
    if (!values)
        return std::nullopt;
    return to_integer(values->front());
}

// [+-] digits, without anything else.
static bool is_integer_form(std::string_view s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

std::optional<float> to_real(const FreeFormValue& value)
{
    // The stored text already has its quotes made single, so doubled_quotes stays false and they
    // are not halved again.
    return view_to_real(FreeFormValueView{value.text, value.null});
}

std::optional<float> view_to_real(const FreeFormValueView& value)
{
    if (value.null)
        return std::nullopt;
    const ExponentLetters letters = ExponentLetters::e_or_d;
    return value.doubled_quotes ? decimal_to_float(value_text(value), letters) : decimal_to_float(value.text, letters);
}

std::optional<long long> to_integer(const FreeFormValue& value)
{
    // The form is checked first because strtoll alone would skip leading blanks and read 12x as
    // 12.
    if (value.null || !is_integer_form(value.text))
        return std::nullopt;
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    const long long result = std::strtoll(value.text.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return std::nullopt;
    return result;
}

std::optional<char> to_character(const FreeFormValue& value)
{
    return view_to_character(FreeFormValueView{value.text, value.null});
}

std::optional<char> view_to_character(const FreeFormValueView& value)
{
    // A doubled quote's first half is the quote itself.
    if (value.null)
        return std::nullopt;
    if (value.text.empty())
        return ' ';
    return value.text.front();
}

} // namespace tarsel
