// One real data set, Tymbaki (the bundled example), written in every
// notation by a writer of the test's own (or, for the strike-quadrant-pitch
// notation, taken from the classic table it was converted from), inverted
// and answered through the command line: the same best grid state, and a
// refined state within 0.5 degree.
#include "command_line/command_line_run.h"
#include "fault_data.h"
#include "report_axes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr double rad = std::numbers::pi / 180.0;

std::string fixed(double v, bool decimal_comma = false)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", v);
    std::string s = text;
    if (decimal_comma)
        s[s.find('.')] = ',';
    return s;
}

struct Fault {
    double dip_direction, dip, trend, plunge, rake;
    char sense;
};

// The example's faults, with each one's rake from the inversion's own slip
// vector: its angle in the plane from the right-hand-rule strike toward the
// up-dip line.
std::vector<Fault> example_faults()
{
    tarsel::FaultSlipData data = tarsel::read_data_file(TARSEL_EXAMPLE_DATA);
    tarsel::prepare_fault_slip_data(data);
    std::vector<Fault> faults;
    for (const tarsel::FaultSlipDatum& f : data) {
        const double a = f.dip_direction * rad, d = f.dip * rad;
        const double strike[3] = {-std::cos(a), std::sin(a), 0.0}; // azimuth a - 90, east and north
        const double up_dip[3] = {-std::cos(d) * std::sin(a), -std::cos(d) * std::cos(a), std::sin(d)};
        const double s[3] = {f.slip.x, f.slip.y, f.slip.z};
        const double along = s[0] * strike[0] + s[1] * strike[1];
        const double up = s[0] * up_dip[0] + s[1] * up_dip[1] + s[2] * up_dip[2];
        faults.push_back({f.dip_direction, f.dip, f.slip_azimuth, f.slip_plunge, std::atan2(up, along) / rad, f.sense});
    }
    return faults;
}

class SameAnswer : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tarsel-notations-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string write(const std::string& name, const std::string& text) const
    {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    nlohmann::json answer(const std::string& data, const std::string& format) const
    {
        tarsel::CommandLine c;
        c.data_files = {data};
        c.format = format;
        c.bootstrap = 0;
        c.quiet = true;
        c.force = true;
        c.json = (folder / "answer.json").string();
        c.output = (folder / "result.cdm").string();
        std::ostringstream out, err;
        EXPECT_EQ(tarsel::run_command_line(c, out, err, false), 0) << err.str();
        EXPECT_EQ(err.str(), "") << format;
        std::ifstream in(c.json);
        return nlohmann::json::parse(in);
    }

    fs::path folder;
};

// The example in every notation, as text, with the format that reads it
// ("" for the dialogue's own reader).
std::vector<std::pair<std::string, std::string>> example_in_every_notation()
{
    const std::vector<Fault> faults = example_faults();
    const char* const words[] = {"normal", "Reverse", "DEXTRAL", "sinistral"};
    const auto word = [&](char sense) { return words[std::string("NRDS").find(sense)]; };
    std::string rhr, dipdir_rake, csv_rake = "Strike,Dip,Rake\n",
                                  csv_lineation = "Dip direction;Dip;Trend;Plunge;Sense\n";
    for (const Fault& f : faults) {
        rhr += fixed(f.dip_direction - 90.0) + " " + fixed(f.dip) + " " + fixed(f.rake) + " remark\n";
        dipdir_rake += fixed(f.dip_direction) + "," + fixed(f.dip) + "," + fixed(f.rake) + "\n";
        csv_rake += fixed(f.dip_direction - 90.0) + "," + fixed(f.dip) + "," + fixed(f.rake) + "\n";
        csv_lineation += fixed(f.dip_direction, true) + ";" + fixed(f.dip, true) + ";" + fixed(f.trend, true) + ";" +
                         fixed(f.plunge, true) + ";" + word(f.sense) + "\n";
    }
    const auto text_of = [](const char* path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    return {
        {text_of(TARSEL_EXAMPLE_DATA), ""},
        {text_of(TARSEL_EXAMPLE_DATA), "dipdir"},
        {rhr, "rhr-rake"},
        {dipdir_rake, "dipdir-rake"},
        {csv_rake, "csv"},
        {csv_lineation, "csv"},
        {text_of(TARSEL_NOTATIONS_DATA "/TYM_strike_quadrant_pitch.txt"), "strike-quadrant-pitch"},
    };
}

TEST_F(SameAnswer, EveryNotationGivesTheExamplesAnswer)
{
    const nlohmann::json reference = answer(TARSEL_EXAMPLE_DATA, "");
    for (const auto& [text, format] : example_in_every_notation()) {
        SCOPED_TRACE(format);
        const nlohmann::json j = answer(write("data.txt", text), format);
        EXPECT_EQ(j["data_count"], 38);
        EXPECT_EQ(j["best_grid"], reference["best_grid"]);
        for (const char* axis : {"sigma1", "sigma2", "sigma3"})
            EXPECT_LE(report_axes::axis_angle(j["best"][axis], reference["best"][axis]), 0.5) << axis;
        EXPECT_NEAR(double(j["best"]["phi"]), double(reference["best"]["phi"]), 0.02);
    }
}

// Each notation's file with its lines ended by a lone CR (older Macintosh
// programs), by CR LF or by a mixture: the same answer as with LF, each
// datum and warning on the same line.
TEST_F(SameAnswer, EveryLineEndGivesTheSameAnswer)
{
    const std::vector<std::vector<std::string>> endings = {{"\r"}, {"\r\n"}, {"\n", "\r", "\r\n"}};
    for (const auto& [text, format] : example_in_every_notation()) {
        SCOPED_TRACE(format);
        nlohmann::json reference = answer(write("data.txt", text), format);
        reference.erase("data_file");
        for (const std::vector<std::string>& ends : endings) {
            std::string other;
            std::size_t k = 0;
            for (const char c : text)
                other += c == '\n' ? ends[k++ % ends.size()] : std::string(1, c);
            SCOPED_TRACE(testing::PrintToString(ends));
            nlohmann::json j = answer(write("other.txt", other), format);
            j.erase("data_file");
            EXPECT_EQ(j, reference);
        }
    }
}

} // namespace
