#include "answer/report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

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

// Free axes: the text says "free" where a cone would stand and why; the
// JSON lists them, an empty list when there are none.
TEST(Report, FreeAxesInsteadOfTheirCones)
{
    struct Case {
        std::vector<std::string> free;
        std::vector<std::string> text;
    };
    const Case cases[] = {
        {{}, {"sigma1 within 4 deg, sigma2 within 6 deg, sigma3 within 7 deg; Phi 0.20 to 0.50"}},
        {{"sigma2", "sigma3"},
         {"sigma1 within 4 deg, sigma2 free, sigma3 free; Phi 0.00 to 0.50",
          "Phi may be 0: sigma2 and sigma3 may be equal, their axes free about sigma1"}},
        {{"sigma1", "sigma2"},
         {"sigma1 free, sigma2 free, sigma3 within 7 deg; Phi 0.20 to 1.00",
          "Phi may be 1: sigma1 and sigma2 may be equal, their axes free about sigma3"}},
        {{"sigma1", "sigma2", "sigma3"},
         {"sigma1 free, sigma2 free, sigma3 free; Phi 0.00 to 1.00", "Phi may be 0 or 1"}},
    };
    for (const Case& c : cases) {
        Answer a;
        a.best.state = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.3};
        a.best_grid = a.best;
        Confidence k;
        k.resamples = 1000;
        k.sigma1 = 4.0;
        k.sigma2 = 6.0;
        k.sigma3 = 7.0;
        k.phi_low = c.free.size() == 2 && c.free[0] == "sigma1" ? 0.2 : c.free.empty() ? 0.2 : 0.0;
        k.phi_high = c.free.empty() || c.free[0] == "sigma2" ? 0.5 : 1.0;
        k.free_axes = c.free;
        a.confidence = k;
        std::ostringstream text;
        write_text_report(text, {}, a);
        for (const std::string& line : c.text)
            EXPECT_NE(text.str().find(line), std::string::npos) << line << "\n" << text.str();
        const nlohmann::json j = nlohmann::json::parse(json_report({}, a));
        EXPECT_EQ(j["confidence"]["free_axes"], nlohmann::json(c.free));
    }
}

} // namespace
} // namespace tarsel::answer
