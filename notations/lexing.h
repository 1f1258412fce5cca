// Within notations/ only: the lexing the readers share. The values of a
// line and the remark after them, numbers with the letters written after
// them, senses, and the one sentence a reader fails with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.h"

namespace tarsel::notations {

bool is_blank(char c);
std::string_view trimmed(std::string_view s);
// Without the matching quotes around it, if it has them.
std::string_view unquoted(std::string_view s);
char upper(char c);
std::string lower_text(std::string_view s);

// A number as the readers' messages show it.
std::string shown(double value);
// One sentence about the datum being read; the reader adds its line.
[[noreturn]] void fail(const std::string& message, ErrorKind kind = ErrorKind::bad_notation);

// The number of the value named what (a float, as the data file's reader
// holds it), or fail naming the value.
double number(std::string_view text, const char* what);
// The letter of a sense word (words.h), or fail naming the word.
char sense_of(std::string_view text);

// The values of a line: separated by blanks or by a comma with blanks
// beside it; each value's end kept, so that the remark after the last
// value read is known. Commas with only blanks between them, or one that
// opens or ends the line, leave an empty value: a value a table left out,
// never a reason to take the next one in its place.
struct Value {
    std::string_view text;
    std::size_t end = 0;
};
std::vector<Value> values_of(std::string_view line);
// What follows the first used values of the line, as it reads back after
// them: without the separators before it and the blanks after it.
std::string remark_after(std::string_view line, const std::vector<Value>& values, std::size_t used);
// The same for the rest of a line after its values.
std::string remark_of(std::string_view rest);
// A value missing from a datum, named what: an empty field, or a line or
// row of count values that ends before it (layout names those needed).
[[noreturn]] void missing(const char* what);
[[noreturn]] void missing(const char* what, std::size_t count, const char* layout);
// The text of value i, named what, or fail as missing.
std::string_view value_at(const std::vector<Value>& values, std::size_t i, const char* what, const char* layout);

// A number with letters written after it (61S, 80E) in the value named
// what: the number and the letters, empty when there are none. Without a
// digit before its letters (nan, -inf) it is no number, named as written.
std::pair<std::string_view, std::string_view> number_and_letters(std::string_view text, const char* what);

} // namespace tarsel::notations
