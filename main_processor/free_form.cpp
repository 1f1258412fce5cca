#include "free_form.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tarsel {

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::optional<std::vector<FreeFormValue>> FreeFormReader::read_values(int count)
{
    std::vector<FreeFormValue> values;
    std::string line;
    std::size_t pos = 0;
    bool have_line = false;
    while (int(values.size()) < count) {
        if (!have_line) {
            auto next = source_.next_line();
            if (!next)
                return std::nullopt;
            line = std::move(*next);
            pos = 0;
            have_line = true;
        }
        while (pos < line.size() && is_blank(line[pos]))
            ++pos;
        if (pos == line.size()) {
            have_line = false; // line ends between values are skipped
            continue;
        }
        FreeFormValue value;
        if (line[pos] == ',') {
            value.null = true;
            ++pos;
            values.push_back(std::move(value));
            continue;
        }
        if (line[pos] == '\'' || line[pos] == '"') {
            // A doubled quote inside stands for the quote itself.
            const char quote = line[pos++];
            while (pos < line.size()) {
                if (line[pos] == quote) {
                    if (pos + 1 < line.size() && line[pos + 1] == quote) {
                        value.text += quote;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                value.text += line[pos++];
            }
        } else {
            while (pos < line.size() && !is_blank(line[pos]) && line[pos] != ',')
                value.text += line[pos++];
        }
        // The value's own separator: blanks and at most one comma.
        while (pos < line.size() && is_blank(line[pos]))
            ++pos;
        if (pos < line.size() && line[pos] == ',')
            ++pos;
        values.push_back(std::move(value));
    }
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
static bool is_integer_form(const std::string& s)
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

// [+-] (digits [. digits] | . digits) [(E|e|D|d) [+-] digits]
static bool is_real_form(const std::string& s)
{
    std::size_t i = 0;
    auto digits = [&] {
        std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == s.size();
}

std::optional<float> to_real(const FreeFormValue& value)
{
    if (value.null || !is_real_form(value.text))
        return std::nullopt;
    std::string text = value.text;
    for (char& c : text)
        if (c == 'd' || c == 'D')
            c = 'e';
    // Straight from the decimal text to the nearest float, never by way of
    // a double, so that the stored value is the correctly rounded one.
    errno = 0;
    const float result = std::strtof(text.c_str(), nullptr);
    if (std::isinf(result))
        return std::nullopt;
    return result;
}

std::optional<long long> to_integer(const FreeFormValue& value)
{
    if (value.null || !is_integer_form(value.text))
        return std::nullopt;
    errno = 0;
    const long long result = std::strtoll(value.text.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return std::nullopt;
    return result;
}

std::optional<char> to_character(const FreeFormValue& value)
{
    if (value.null)
        return std::nullopt;
    if (value.text.empty())
        return ' ';
    return value.text.front();
}

} // namespace tarsel
