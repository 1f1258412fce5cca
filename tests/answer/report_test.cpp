#include "answer/report.h"

#include "answer/regime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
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

// An answer written by hand: a state, R' and its regime, data with fits.
Answer answer_with(double r, std::vector<DatumAnswer> data = {})
{
    Answer a;
    a.best.state = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 0.5};
    a.best_grid = a.best;
    a.r_prime = r;
    a.regime = regime_of(r);
    a.quality_note = "no resamples";
    a.data = std::move(data);
    return a;
}

std::string text_of(const Answer& a)
{
    std::ostringstream out;
    write_text_report(out, {"data.fdt", "data.cdm", 2, 30.0, {}, false, ""}, a);
    return out.str();
}

// R' is printed with the places that keep it in its class: a value just
// below a boundary is not rounded onto it, so that the regime printed
// beside it is the one a reader finds from the value printed.
TEST(Report, RPrimeAsPrintedNamesTheRegime)
{
    struct Case {
        double r;
        const char* text; // as the text page prints it
        double json;
    };
    const Case cases[] = {
        {1.7496, "R' 1.7496, pure strike-slip", 1.7496},
        {0.24996, "R' 0.24996, radial extension", 0.24996},
        {2.7499999, "R' 2.7499999, pure compression", 2.7499999},
        {1.25, "R' 1.25, pure strike-slip", 1.25},
        {0.5, "R' 0.50, pure extension", 0.5},
        {1.7551, "R' 1.76, transpression", 1.7551},
        {2.24951, "R' 2.2495, transpression", 2.2495},
        {0.7512, "R' 0.75, transtension", 0.7512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        const Answer a = answer_with(c.r);
        const std::string text = text_of(a);
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        const nlohmann::json j =
            nlohmann::json::parse(json_report({"data.fdt", "data.cdm", 2, 30.0, {}, false, ""}, a));
        EXPECT_EQ(j["r_prime"].get<double>(), c.json);
        EXPECT_EQ(regime_of(j["r_prime"].get<double>()), j["regime"].get<std::string>());
        // The value printed in the text falls into the class named too.
        const std::size_t at = text.find("R' ") + 3;
        EXPECT_EQ(regime_of(std::stod(text.substr(at))), a.regime);
    }
}

// A datum whose plane has no shear under the state: an empty misfit,
// weight 0, not explained, no_shear true; counted in the text and the JSON,
// and left out of the mean misfit (none when no plane has shear).
TEST(Report, DataWithoutShearStress)
{
    const auto datum = [](std::int64_t line, double misfit, double weight, double shear, bool beyond, bool none) {
        DatumAnswer d;
        d.datum.line = line;
        d.datum.sense = 'N';
        d.fit = {misfit, weight, 0.5, shear, none};
        d.beyond_limit = beyond;
        return d;
    };
    Answer a = answer_with(0.5, {datum(3, 12.5, 0.93, 0.4, false, false), datum(5, 40.0, 0.78, 0.3, true, false),
                                 datum(8, 90.0, 0.0, 0.0123, false, true), datum(9, 90.0, 0.0, 0.0, false, true)});
    a.best.mean_misfit = 26.25;
    a.best.no_shear = 2;
    std::istringstream csv(csv_of_data(a));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "line,dip_direction,dip,slip_azimuth,slip_plunge,sense,misfit,weight,normal_stress,shear_stress,"
                    "explained,no_shear");
    const char* rows[] = {"3,0.00,0.00,0.00,0.00,N,12.50,0.9300,0.5000,0.4000,true,false",
                          "5,0.00,0.00,0.00,0.00,N,40.00,0.7800,0.5000,0.3000,false,false",
                          "8,0.00,0.00,0.00,0.00,N,,0.0000,0.5000,0.0123,false,true",
                          "9,0.00,0.00,0.00,0.00,N,,0.0000,0.5000,0.0000,false,true"};
    for (const char* row : rows) {
        std::getline(csv, line);
        EXPECT_EQ(line, row);
    }
    const std::string text = text_of(a);
    EXPECT_NE(text.find("mean misfit 26.3 deg"), std::string::npos) << text;
    EXPECT_NE(text.find("Not explained (misfit over 30 deg): lines 5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("No shear stress to predict a slip (below 0.05 of s1 - s3), no fit: 2 data, lines 8, 9\n"),
              std::string::npos)
        << text;
    const nlohmann::json j = nlohmann::json::parse(json_report({"data.fdt", "data.cdm", 2, 30.0, {}, false, ""}, a));
    EXPECT_EQ(j["not_explained"], nlohmann::json::array({5}));
    EXPECT_EQ(j["no_shear_count"], 2);
    EXPECT_EQ(j["no_shear"], nlohmann::json::array({8, 9}));
    EXPECT_EQ(j["no_shear_limit"], 0.05);

    // Every plane without shear: no mean misfit to give.
    Answer b = answer_with(0.5, {datum(4, 90.0, 0.0, 0.01, false, true)});
    b.best.mean_misfit = std::nan("");
    b.best.no_shear = 1;
    EXPECT_NE(text_of(b).find("mean misfit none"), std::string::npos) << text_of(b);
    EXPECT_NE(text_of(b).find("no fit: 1 datum, line 4\n"), std::string::npos) << text_of(b);
    const nlohmann::json k = nlohmann::json::parse(json_report({"data.fdt", "data.cdm", 2, 30.0, {}, false, ""}, b));
    EXPECT_TRUE(k["best"]["mean_misfit"].is_null());
    // Without such planes the text says nothing of them.
    EXPECT_EQ(text_of(answer_with(0.5)).find("No shear"), std::string::npos);
}

} // namespace
} // namespace tarsel::answer
