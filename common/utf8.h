// UTF-8 as the toolkit meets it: file names and data are bytes on Linux,
// and every place that shows them (a message line, a JSON string, a title
// drawn by cairo) must tell well-formed UTF-8 from other bytes alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarsel::utf8 {

// The length (1 to 4) of the well-formed UTF-8 character that starts at
// text[at], or 0 where none does: the shortest form only, no surrogates,
// nothing beyond U+10FFFF.
std::size_t character_length(std::string_view text, std::size_t at);

// The code point of the well-formed character of that length at text[at].
char32_t code_point(std::string_view text, std::size_t at, std::size_t length);

// c (at most U+10FFFF, no surrogate) appended in UTF-8.
void append(std::string& out, char32_t c);

} // namespace tarsel::utf8
