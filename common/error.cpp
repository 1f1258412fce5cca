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

Error::Error(ErrorKind kind_, std::string stage_, std::string message_)
    : std::runtime_error(stage_ + ": " + message_), kind(kind_), stage(std::move(stage_)), message(std::move(message_))
{}

Error::Error(std::string message_, ErrorKind kind_)
    : std::runtime_error(message_), kind(kind_), message(std::move(message_))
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

Error memory_error(std::string stage)
{
    return Error(ErrorKind::out_of_memory, std::move(stage), "Memory allocation error");
}

} // namespace tarsel
