#include "error.h"

#include "utf8.h"

#include <cstdio>

namespace tarsel {

namespace {

// The length of the character beyond ASCII that starts at text[i], other
// than a C1 control (C2 80 to C2 9F), which a terminal acts on; 0 when none
// does.
std::size_t character_length(std::string_view text, std::size_t i)
{
    const std::size_t length = utf8::character_length(text, i);
    const bool c1_control =
        length == 2 && static_cast<unsigned char>(text[i]) == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    return length < 2 || c1_control ? 0 : length;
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
