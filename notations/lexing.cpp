/*
 * Cuts a line into values and turns single values into numbers, letters or errors. The values are
 * views into the line, so its text must outlive them. values_of also keeps the offset where each
 * value ends, and remark_after needs that same line to cut the remark from there. Text that cannot
 * be read ends in fail, which throws; the missing overloads give it the kind missing_value, by
 * which the read loop can leave a datum out and go on.
 */
#include "notations/lexing.h"

#include "common/decimal_number.h"
#include "common/error.h"
#include "notations/words.h"

#include <cstdio>
#include <optional>

namespace tarsel::notations {

namespace {

// Steps back from the end over ASCII letters: 61S gives 61 and S, 80 gives 80 and an empty part,
// and 1e5 stays whole because it ends in a digit.
std::pair<std::string_view, std::string_view> split_letters(std::string_view text)
{
    std::size_t k = text.size();
    while (k > 0 && ((text[k - 1] >= 'A' && text[k - 1] <= 'Z') || (text[k - 1] >= 'a' && text[k - 1] <= 'z')))
        --k;
    return {text.substr(0, k), text.substr(k)};
}

} // namespace

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view unquoted(std::string_view s)
{
    // Without the size test a lone quote would match itself and come out empty.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string lower_text(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return r;
}

std::string shown(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

void fail(const std::string& message, ErrorKind kind)
{
    throw Error(kind, "read_notation", message);
}

double number(std::string_view text, const char* what)
{
    // The value is rounded to a float before it is widened, so 0.1 comes back as about
    // 0.1000000015.
    const std::optional<float> value = decimal_to_float(text, ExponentLetters::e_or_d);
    if (!value)
        fail(not_a_float_reason(what, text, ExponentLetters::e_or_d));
    return double(*value);
}

char sense_of(std::string_view text)
{
    const std::optional<char> s = sense_letter(unquoted(text));
    if (!s)
        fail("the sense \"" + printable(text) +
             "\" is none of N, normal, R, reverse, thrust, inverse, D, dextral, S, sinistral");
    return *s;
}

std::vector<Value> values_of(std::string_view line)
{
    std::vector<Value> values;
    bool comma = false; // a comma read since the last value
    std::size_t i = 0;
    while (i < line.size()) {
        if (is_blank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == ',') {
            // A comma adds an empty value only when no value stands before it: "10,,20" gives 10,
            // empty, 20, and ",5" gives empty, 5.
            if (comma || values.empty())
                values.push_back({"", i});
            comma = true;
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && !is_blank(line[i]) && line[i] != ',')
            ++i;
        // The end is taken past a closing quote, so that the quote does not open the remark.
        values.push_back({unquoted(line.substr(start, i - start)), i});
        comma = false;
    }
    if (comma)
        values.push_back({"", line.size()});
    return values;
}

std::string remark_of(std::string_view rest)
{
    while (!rest.empty() && (is_blank(rest.front()) || rest.front() == ','))
        rest.remove_prefix(1);
    return std::string(trimmed(rest));
}

std::string remark_after(std::string_view line, const std::vector<Value>& values, std::size_t used)
{
    // Zero must return here, since used - 1 would wrap round.
    if (used == 0 || used > values.size())
        return "";
    return remark_of(line.substr(values[used - 1].end));
}

void missing(const char* what)
{
    fail(std::string("the ") + what + " is missing (an empty field)", ErrorKind::missing_value);
}

void missing(const char* what, std::size_t count, const char* layout)
{
    fail(std::string("the ") + what + " is missing: the line holds " + std::to_string(count) + " values; " + layout +
             " are needed",
         ErrorKind::missing_value);
}

std::string_view value_at(const std::vector<Value>& values, std::size_t i, const char* what, const char* layout)
{
    // The count is tested first, as a short line has no element i to look at.
    if (i >= values.size())
        missing(what, values.size(), layout);
    if (values[i].text.empty())
        missing(what);
    return values[i].text;
}

std::pair<std::string_view, std::string_view> number_and_letters(std::string_view text, const char* what)
{
    const auto parts = split_letters(text);
    // One digit anywhere is enough: 6x1S passes as 6x1 and S, the number part not being parsed
    // here.
    if (parts.first.find_first_of("0123456789") == std::string_view::npos)
        fail(not_a_float_reason(what, text, ExponentLetters::e_or_d));
    return parts;
}

} // namespace tarsel::notations
