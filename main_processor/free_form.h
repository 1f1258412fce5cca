// Free-form reading of console replies and data file values.
//
// One read takes a list of values, starting at the beginning of the next
// line. Values are separated by blanks (a tab counts as one) or by a comma
// with optional blanks beside it; empty lines and line ends between values
// are skipped; whatever follows the last value on its line is discarded.
// Two commas with nothing between them give a null value, which supplies
// nothing and converts to no type.
#pragma once

#include "console.h"

#include <optional>
#include <string>
#include <vector>

namespace tarsel {

struct FreeFormValue {
    std::string text;   // without quotes for a quoted value
    bool null = false;  // a comma with no value before it
};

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
std::optional<long long> to_integer(const FreeFormValue& value);
// The first character of a text value (a blank for an empty quoted text).
std::optional<char> to_character(const FreeFormValue& value);

} // namespace tarsel
