#include "answer/report.h"

#include <gtest/gtest.h>

#include <string>

namespace tarsel::answer {
namespace {

// Names are bytes: valid UTF-8 stays as it is, each other byte becomes
// \udcXX, as Python's surrogateescape decodes it, so that no name is lost
// and none makes the report fail.
TEST(JsonString, BytesThatAreNotUtf8AreSurrogateEscapes)
{
    struct Case {
        const char* what;
        std::string bytes, json;
    };
    const Case cases[] = {
        {"plain", "field.fdt", "\"field.fdt\""},
        {"empty", "", "\"\""},
        {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e",
         "\"\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e\""},
        {"the last code point", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
        {"a Latin-1 byte", "d\xe9p\xf4t.fdt", "\"d\\udce9p\\udcf4t.fdt\""},
        {"bytes 80 and ff", "\x80\xff", "\"\\udc80\\udcff\""},
        {"a sequence cut short", "\xe2\x82", "\"\\udce2\\udc82\""},
        {"a sequence cut short at the end", "a\xf0\x9d\x84", "\"a\\udcf0\\udc9d\\udc84\""},
        {"a lead byte before ASCII", "\xc3(", "\"\\udcc3(\""},
        {"an overlong slash", "\xc0\xaf", "\"\\udcc0\\udcaf\""},
        {"an overlong three-byte form", "\xe0\x80\xaf", "\"\\udce0\\udc80\\udcaf\""},
        {"a surrogate written in UTF-8", "\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
        {"quotes, backslashes and controls", "a\"b\\c\n\t\x01\x7f", "\"a\\\"b\\\\c\\n\\t\\u0001\x7f\""},
        {"a NUL", std::string("a\0b", 3), "\"a\\u0000b\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(json_string(c.bytes), c.json) << c.what;
}

} // namespace
} // namespace tarsel::answer
