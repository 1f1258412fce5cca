// Decimal numbers as they are written in the toolkit's text files and replies.
//
// A number is [+-] (digits [. digits] | . digits) [exponent], the exponent
// a letter, an optional sign and at least one digit. Its value is the float
// nearest to the decimal text (never by way of a double, which could round
// twice); a text whose value is too large for a float is no number, one too
// small for a float is zero or a subnormal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarsel {

// Which letters may begin the exponent. The two programs read by different
// rules: the console program's free-form reading takes E, e, D or d (the
// double-precision letter of the data files it reads), the CDM reader of the
// picture program takes E or e only.
enum class ExponentLetters { e_only, e_or_d };

// Whether text is a whole number of the grammar above (nothing before or
// after it).
bool is_decimal_number(std::string_view text, ExponentLetters letters);
// The float value of such a number, or nothing.
std::optional<float> decimal_to_float(std::string_view text, ExponentLetters letters);
// Why text, the value named what, has no such float, as a clause for a
// reader's message: `the dip "2O" is no number`, or for a decimal number
// too large for a float, `the dip "1e308" is not a number Tarsel can hold
// (larger than 3.4e38 in size)`. The text is shown with printable().
std::string not_a_float_reason(std::string_view what, std::string_view text, ExponentLetters letters);

// A finite double written in decimal with nothing after it (a leading +
// allowed, not +-): not nan, not inf, not beyond a double (1e999). For
// options and for values shown as written.
std::optional<double> finite_double(std::string_view text);

} // namespace tarsel
