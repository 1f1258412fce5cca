// Free-form reading of console replies and data file values.
//
// One read takes a list of values, starting at the beginning of the next
// line. Values are separated by blanks (a tab counts as one) or by a comma
// with optional blanks beside it; empty lines and line ends between values
// are skipped; whatever follows the last value on its line is discarded.
// Two commas with nothing between them give a null value, which supplies
// nothing and converts to no type.
#pragma once

#include "line_source.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel {

struct FreeFormValue {
    std::string text;  // without quotes for a quoted value
    bool null = false; // a comma with no value before it
};

// One value as it stands in a line: its text (for a quoted value, what lies
// between the quotes, doubled quotes still doubled).
struct FreeFormValueView {
    std::string_view text;
    bool null = false;
    char quote = 0;              // the quote character of a quoted value
    bool doubled_quotes = false; // the text holds doubled quotes
};
// The value's text with each doubled quote made single.
std::string value_text(const FreeFormValueView& value);

// Scans the value that starts at or after pos in line and moves pos past it
// and its separator; false (pos at the end) when only blanks remain.
bool scan_value(std::string_view line, std::size_t& pos, FreeFormValueView& value);

// Scans count values, starting at the beginning of the line next_line()
// gives (an optional line view; nothing at the end of the input). Line ends
// between values are skipped and whatever follows the last value on its
// line is discarded. Each value goes to take(value) as soon as it is
// scanned, while its line is still at hand. False when the input ends first.
template <class NextLine, class Take>
bool scan_values(int count, NextLine&& next_line, Take&& take)
{
    for (int taken = 0; taken < count;) {
        const std::optional<std::string_view> line = next_line();
        if (!line)
            return false;
        std::size_t pos = 0;
        FreeFormValueView value;
        for (; taken < count && scan_value(*line, pos, value); ++taken)
            take(value);
    }
    return true;
}

class FreeFormReader {
public:
    explicit FreeFormReader(LineSource& source) : source_(source) {}

    // The next count values, or nothing when the input ends first.
    std::optional<std::vector<FreeFormValue>> read_values(int count);
    // One optionally signed decimal integer.
    std::optional<long long> read_integer();

private:
    LineSource& source_;
};

// Conversions of one value; nothing when it does not convert.
std::optional<float> to_real(const FreeFormValue& value);
std::optional<float> view_to_real(const FreeFormValueView& value);
std::optional<long long> to_integer(const FreeFormValue& value);
// The first character of a text value (a blank for an empty quoted text).
std::optional<char> to_character(const FreeFormValue& value);
std::optional<char> view_to_character(const FreeFormValueView& value);

} // namespace tarsel
