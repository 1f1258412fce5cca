#include "common/error.h"

#include <gtest/gtest.h>

#include <string>

namespace tarsel {
namespace {

// Data bytes in a message: what a terminal would act on is shown escaped,
// text of any script as it is.
TEST(Printable, ControlBytesAreEscaped)
{
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"N30E site 4", "N30E site 4"},
        {"", ""},
        {"\x1b[2J", "\\x1b[2J"},
        {std::string("6\0"
                     "0",
                     3),
         "6\\x000"},
        {"a\tb\rc\nd\x7f", "a\\x09b\\x0dc\\x0ad\\x7f"},
        {"Gr\xC3\xA8s \xE6\x96\xAD\xE5\xB1\xA4 \xF0\x9F\x97\xBB",
         "Gr\xC3\xA8s \xE6\x96\xAD\xE5\xB1\xA4 \xF0\x9F\x97\xBB"},
        // C1 controls, raw or written in UTF-8: a terminal may take 9B for CSI.
        {"\x9b"
         "2J",
         "\\x9b2J"},
        {"\xC2\x9B"
         "2J",
         "\\xc2\\x9b2J"},
        // No UTF-8 character: a lone lead byte, a cut sequence, an overlong
        // form, a surrogate, a code point beyond U+10FFFF.
        {"\xC3", "\\xc3"},
        {"\xE6\x96"
         "x",
         "\\xe6\\x96x"},
        {"\xC0\xAF", "\\xc0\\xaf"},
        {"\xE0\x80\xAF", "\\xe0\\x80\\xaf"},
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printable(c.text), c.shown) << testing::PrintToString(c.text);
}

} // namespace
} // namespace tarsel
