/*
 * Checks, decodes and encodes single UTF-8 characters. character_length does all the checking;
 * code_point only masks off the marker bits, so it needs a nonzero length obtained from there, and
 * append is its reverse. A caller walking through a text steps by that length and must choose its
 * own step where it is 0.
 */
#include "utf8.h"

namespace tarsel::utf8 {

std::size_t character_length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t k) {
        // Past the end a byte reads as 0, which lies in no continuation range, so a character cut
        // short gives 0.
        return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u;
    };
    const auto within = [&](std::size_t k, unsigned low, unsigned high) { return byte(k) >= low && byte(k) <= high; };
    const unsigned lead = byte(0);
    if (at >= text.size())
        return 0;
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only start overlong forms of ASCII, so they fall through to 0, as stray
    // continuation bytes do.
    if (lead >= 0xC2 && lead <= 0xDF)
        return within(1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // E0 would be overlong below A0; ED above 9F would be a surrogate.
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return within(1, low, high) && within(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // F0 would be overlong below 90; F4 above 8F beyond U+10FFFF.
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return within(1, low, high) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

char32_t code_point(std::string_view text, std::size_t at, std::size_t length)
{
    const auto b = [&](std::size_t k) { return char32_t(static_cast<unsigned char>(text[at + k])); };
    switch (length) {
    case 1:
        return b(0);
    case 2:
        return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3:
        // E2 82 AC gives 2000 | 80 | 2C, which is 20AC.
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default:
        return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
}

void append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // E9 becomes C3 A9: the top bits are 3, the low six 29.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace tarsel::utf8
