#include "error.h"

#include <cstdio>

namespace tarsel {

namespace {

bool is_continuation(unsigned char c)
{
    return c >= 0x80 && c <= 0xBF;
}

// The length of the UTF-8 character that starts at text[i], other than a
// C1 control; 0 when none does.
std::size_t character_length(std::string_view text, std::size_t i)
{
    const auto at = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
    const unsigned char lead = at(0), second = at(1);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = lead == 0xC2 && second < 0xA0 ? 0 : 2; // C2 80 to C2 9F are the C1 controls
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = (lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ? 0 : 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F) ? 0 : 4;
    for (std::size_t k = 1; k < length; ++k)
        if (!is_continuation(at(k)))
            return 0;
    return length;
}

} // namespace

Error::Error(std::string routine_, std::string message_, std::optional<std::int32_t> number_)
    : std::runtime_error(routine_ + ": " + message_), routine(std::move(routine_)), message(std::move(message_)),
      number(number_)
{}

Error::Error(std::string message_, Shown shown_)
    : std::runtime_error(message_), message(std::move(message_)), shown(shown_)
{}

std::string printable(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            shown += char(c);
            ++i;
        } else if (const std::size_t length = character_length(text, i); length > 0) {
            shown.append(text.substr(i, length));
            i += length;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(c));
            shown += escaped;
            ++i;
        }
    }
    return shown;
}

Error memory_error(std::string routine)
{
    return Error(std::move(routine), "Memory allocation error");
}

} // namespace tarsel
