// The real Tarsel program run from its command line, as a script runs it:
// its outputs, its one-line errors and its exit statuses.
#include "program_runs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace program_runs;

class TarselCommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tarsel-command-line-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        data = (folder / "tym.fdt").string();
        fs::copy_file(TARSEL_EXAMPLE_DATA, data);
    }
    void TearDown() override { fs::remove_all(folder); }

    Outcome run(const std::vector<std::string>& args, const std::string& replies = "") const
    {
        return run_in_shell("", args, replies);
    }

    // The program after the shell's words before (a ulimit, say).
    Outcome run_in_shell(const std::string& before, const std::vector<std::string>& args,
                         const std::string& replies = "", const std::string& program = TARSEL_EXECUTABLE) const
    {
        return run_program(folder, program, args, replies, before);
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(folder))
            n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }

    fs::path folder;
    std::string data;
};

// The result file of the command line is the dialogue's, byte for byte:
// the golden files of the example, for each weight function.
TEST_F(TarselCommandLine, ResultFilesEqualTheDialogues)
{
    for (int w = 1; w <= 4; ++w) {
        const Outcome r = run({"-q", "-f", "--bootstrap", "0", "-w", std::to_string(w), "tym.fdt"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const std::string golden = std::string(TARSEL_GOLDEN_DIR) + "/TYM_weight" + std::to_string(w) + ".cdm.gz";
        EXPECT_EQ(
            std::system(("gzip -dc " + quote(golden) + " | cmp -s - " + quote((folder / "tym.cdm").string())).c_str()),
            0)
            << "weight function " << w;
    }
}

// The JSON holds the keys a script reads, the CSV a row per datum with its
// columns, and the text report the figures a geologist reads.
TEST_F(TarselCommandLine, ReportJsonAndCsv)
{
    const Outcome r =
        run({"tym.fdt", "--json", "tym.json", "--faults", "tym.csv", "--bootstrap", "200", "--seed", "7"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* part :
         {"tym.fdt: 38 data, weight function 2 (linear)", "Best grid state", "Refined state", "Regime: R' ", "SHmax",
          "Confidence (95.0%, 200 resamples, seed 7)", "Quality: ", "Not explained (misfit over 30 deg)",
          "Kinematics (linked Bingham axes of the faults' moment tensors):\n  shortening ",
          "Right dihedra: the refined sigma1 lies where "})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;

    const nlohmann::json j = nlohmann::json::parse(contents(folder / "tym.json"));
    for (const char* key : {"data_file", "data_count", "weight_function", "best_grid", "best", "r_prime", "regime",
                            "shmax", "confidence", "quality", "quality_note", "misfit_limit", "not_explained",
                            "no_shear_limit", "no_shear_count", "no_shear", "warnings", "program", "options"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_EQ(j["data_count"], 38);
    EXPECT_EQ(j["weight_function"]["number"], 2);
    EXPECT_EQ(j["weight_function"]["name"], "linear");
    for (const char* state : {"best_grid", "best"})
        for (const char* key : {"sigma1", "sigma2", "sigma3", "phi", "mean_misfit"})
            EXPECT_TRUE(j[state].contains(key)) << state << "." << key;
    EXPECT_TRUE(j["best_grid"].contains("fitness"));
    EXPECT_TRUE(j["best"]["sigma1"].contains("trend"));
    EXPECT_TRUE(j["best"]["sigma1"].contains("plunge"));
    for (const char* key :
         {"level", "resamples", "seed", "sigma1", "sigma2", "sigma3", "phi", "shmax", "same_best_share"})
        EXPECT_TRUE(j["confidence"].contains(key)) << key;
    EXPECT_EQ(j["confidence"]["resamples"], 200);
    EXPECT_EQ(j["confidence"]["seed"], 7);
    EXPECT_EQ(j["confidence"]["phi"].size(), 2u);
    const nlohmann::json& k = j["kinematics"];
    for (const char* axis : {"shortening", "intermediate", "extension"})
        EXPECT_TRUE(k[axis].contains("trend") && k[axis].contains("plunge")) << axis;
    EXPECT_EQ(k["eigenvalues"].size(), 3u);
    for (const char* set : {"p_bingham", "t_bingham"}) {
        EXPECT_EQ(k[set]["axes"].size(), 3u) << set;
        EXPECT_EQ(k[set]["eigenvalues"].size(), 3u) << set;
    }
    EXPECT_EQ(k["cones"]["resamples"], 200);
    EXPECT_EQ(k["cones"]["linked"].size(), 3u);
    for (const char* key : {"sigma1_percent", "sigma3_percent", "full", "empty", "max_percent", "min_percent"})
        EXPECT_TRUE(k["right_dihedra"].contains(key)) << key;
    // The refined sigma1 of the example lies where most faults compress.
    EXPECT_GE(k["right_dihedra"]["sigma1_percent"].get<double>(), 90.0);
    EXPECT_LE(k["right_dihedra"]["sigma3_percent"].get<double>(), 10.0);

    std::istringstream csv(contents(folder / "tym.csv"));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "line,dip_direction,dip,slip_azimuth,slip_plunge,sense,misfit,weight,normal_stress,shear_stress,"
                    "explained,no_shear,p_trend,p_plunge,t_trend,t_plunge,b_trend,b_plunge,site,remark,"
                    "read_dip_direction,read_dip,read_slip_azimuth,read_slip_plunge,read_sense");
    int rows = 0;
    while (std::getline(csv, line)) {
        ++rows;
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 24) << line;
    }
    EXPECT_EQ(rows, 38);

    // The same seed gives the same report.
    const Outcome again = run({"tym.fdt", "-f", "--json", "again.json", "--bootstrap", "200", "--seed", "7"});
    EXPECT_EQ(again.out, r.out);
}

// Several data files, each to its own results, their reports in folders.
TEST_F(TarselCommandLine, SeveralDataFiles)
{
    fs::copy_file(data, folder / "copy.fdt");
    const Outcome r = run({"-q", "--bootstrap", "20", "--json", "reports", "--faults", "reports", "--dihedra",
                           "dihedra", "tym.fdt", "copy.fdt"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"reports/tym.json", "reports/tym.csv", "reports/copy.json", "reports/copy.csv",
                             "dihedra/tym.csv", "dihedra/copy.csv", "tym.cdm", "copy.cdm"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_EQ(contents(folder / "tym.cdm"), contents(folder / "copy.cdm"));
    EXPECT_EQ(contents(folder / "dihedra" / "tym.csv"), contents(folder / "dihedra" / "copy.csv"));
}

// The right dihedra's grid: a row per direction of the lower hemisphere,
// about one per square degree; an existing file kept without --force.
TEST_F(TarselCommandLine, RightDihedraGrid)
{
    const Outcome r = run({"-q", "--bootstrap", "0", "--dihedra", "tym_dihedra.csv", "tym.fdt"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream csv(contents(folder / "tym_dihedra.csv"));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "trend,plunge,percent");
    int rows = 0;
    double highest = 0.0, lowest = 100.0;
    while (std::getline(csv, line)) {
        ++rows;
        double trend = -1, plunge = -1, percent = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &trend, &plunge, &percent), 3) << line;
        EXPECT_TRUE(trend >= 0 && trend < 360 && plunge >= 0 && plunge <= 90 && percent >= 0 && percent <= 100) << line;
        highest = std::max(highest, percent);
        lowest = std::min(lowest, percent);
    }
    EXPECT_NEAR(rows, 20626, 50);
    EXPECT_EQ(highest, 100.0);
    EXPECT_EQ(lowest, 0.0);

    std::ofstream(folder / "old.csv") << "old";
    const Outcome replaced = run({"-q", "-f", "--bootstrap", "0", "--dihedra", "old.csv", "tym.fdt"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(contents(folder / "old.csv"), contents(folder / "tym_dihedra.csv"));
    const Outcome refused = run({"-q", "--bootstrap", "0", "--dihedra", "tym_dihedra.csv", "-o", "x.cdm", "tym.fdt"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Tarsel: tym_dihedra.csv exists; --force replaces it\n");
    EXPECT_FALSE(fs::exists(folder / "x.cdm"));
}

// Names are bytes: one that is not UTF-8 goes into the JSON with each such
// byte as \udcXX (surrogateescape), valid UTF-8 as it is; the text report
// and the error lines print the bytes; the next data file is still run.
TEST_F(TarselCommandLine, NamesThatAreNotUtf8)
{
    const std::string latin1 = "d\xe9p\xf4t", utf8 = "d\xc3\xa9p\xc3\xb4t";
    fs::copy_file(data, folder / (latin1 + ".fdt"));
    fs::copy_file(data, folder / (utf8 + ".fdt"));
    const Outcome r = run({"--bootstrap", "0", "--json", "out", "--faults", "out", latin1 + ".fdt", utf8 + ".fdt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(latin1 + ".fdt: 38 data, weight function 2 (linear), results in " + latin1 + ".cdm\n", 0), 0u)
        << r.out;
    EXPECT_NE(r.out.find(utf8 + ".fdt: 38 data"), std::string::npos);

    const std::string escaped = contents(folder / "out" / (latin1 + ".json"));
    EXPECT_EQ(escaped.rfind("{\n  \"data_file\": \"d\\udce9p\\udcf4t.fdt\",\n"
                            "  \"result_file\": \"d\\udce9p\\udcf4t.cdm\",\n",
                            0),
              0u)
        << escaped;
    // The rest is the same report as the other file's, whose names are UTF-8.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(contents(folder / "out" / (utf8 + ".json")));
    EXPECT_EQ(j["data_file"], utf8 + ".fdt");
    EXPECT_EQ(j["result_file"], utf8 + ".cdm");
    EXPECT_EQ(escaped.substr(escaped.find("\"data_count\"")),
              j.dump(2).substr(j.dump(2).find("\"data_count\"")) + "\n");
    // The CSV holds no name, and is the other file's.
    EXPECT_EQ(contents(folder / "out" / (latin1 + ".csv")), contents(folder / "out" / (utf8 + ".csv")));
    EXPECT_EQ(contents(folder / (latin1 + ".cdm")), contents(folder / (utf8 + ".cdm")));

    // One data file, its JSON named in Latin-1 too; an error names the bytes.
    const Outcome one = run({"-q", "-f", "--bootstrap", "0", "--json", latin1 + ".json", latin1 + ".fdt"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(contents(folder / (latin1 + ".json")).rfind("{\n  \"data_file\": \"d\\udce9p\\udcf4t.fdt\",\n", 0), 0u);
    const Outcome missing = run({"-q", "missing" + latin1 + ".fdt", latin1 + ".fdt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("Tarsel: File missing" + latin1 + ".fdt could not be opened", 0), 0u) << missing.err;
}

// A data file whose name starts with '-' is given after --.
TEST_F(TarselCommandLine, DoubleDashEndsTheOptions)
{
    fs::copy_file(data, folder / "-lead.fdt");
    const Outcome refused = run({"-q", "--bootstrap", "0", "-lead.fdt"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "Tarsel: unknown option -lead.fdt; -- ends the options, so a data file named so goes after "
                           "it: Tarsel -- -lead.fdt (Tarsel --help tells more)\n");
    EXPECT_FALSE(fs::exists(folder / "-lead.cdm"));
    const Outcome r = run({"-q", "--bootstrap", "0", "--", "-lead.fdt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(folder / "-lead.cdm"));
}

// The quality is graded from the resamples' cones and spreads: from fewer
// than 100 it is not graded (a single resample has no spread, so it was
// A), and the report says why. The example's Phi interval comes within
// 0.005 of 0 without reaching it, so sigma2 and sigma3 are not free, and
// their cones of 39 degrees from 100 resamples and 48 from 1000 (C's bound
// is 35, D's 50) hold it from C.
TEST_F(TarselCommandLine, QualityNeedsAHundredResamples)
{
    struct Case {
        const char* resamples;
        const char* quality;
        std::string note;
    };
    const std::string needed = "; the quality needs at least 100";
    const Case cases[] = {
        {"0", nullptr, "no resamples" + needed},
        {"1", nullptr, "only 1 resample" + needed + ", as the spread of SHmax over fewer says little"},
        {"2", nullptr, "only 2 resamples" + needed + ", as the spread of SHmax over fewer says little"},
        {"5", nullptr, "only 5 resamples" + needed + ", as the spread of SHmax over fewer says little"},
        {"99", nullptr, "only 99 resamples" + needed + ", as the spread of SHmax over fewer says little"},
        {"100", "D", "sigma2 cone 41.6 deg, sigma3 cone 41.6 deg"},
        {"1000", "D", "sigma2 cone 44.8 deg, sigma3 cone 44.9 deg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resamples);
        const Outcome r = run({"-f", "--bootstrap", c.resamples, "--json", "tym.json", "tym.fdt"});
        ASSERT_EQ(r.status, 0) << r.err;
        const nlohmann::json j = nlohmann::json::parse(contents(folder / "tym.json"));
        if (c.quality) {
            EXPECT_EQ(j["quality"], c.quality);
            EXPECT_TRUE(j["quality_note"].is_null());
            EXPECT_EQ(j["quality_held_by"], nlohmann::json::array({"sigma2", "sigma3"}));
            EXPECT_NE(r.out.find("Quality: " + std::string(c.quality) + " (held from C by " + c.note + ")\n"),
                      std::string::npos)
                << r.out;
        } else {
            EXPECT_TRUE(j["quality"].is_null());
            EXPECT_TRUE(j["quality_held_by"].is_null());
            EXPECT_EQ(j["quality_note"], c.note);
            EXPECT_NE(r.out.find("Quality: none (" + c.note + ")\n"), std::string::npos) << r.out;
        }
    }
}

// The reduced tensor has four unknowns: from 1, 2 or 3 data (or copies of
// fewer than 4 distinct ones) the result file is the dialogue's, byte for
// byte, the data converted as asked, and the answer is one line on
// standard error with status 1; no report, no JSON, no CSV. Four data get
// their answer.
TEST_F(TarselCommandLine, FewerThanFourDataGetTheResultFileAndOneLine)
{
    std::vector<std::string> lines;
    {
        std::istringstream example(contents(data));
        for (std::string line; std::getline(example, line);)
            lines.push_back(line);
    }
    const std::string why = ": a stress state needs at least 4, as the reduced tensor has four unknowns; no answer, "
                            "the results are in few.cdm\n";
    struct Case {
        std::vector<std::size_t> rows; // of the example, in this order
        std::string said;              // empty: answered
    };
    const Case cases[] = {{{0}, "only 1 datum"},
                          {{0, 1}, "only 2 data"},
                          {{0, 1, 2}, "only 3 data"},
                          {{0, 1, 0, 1}, "only 2 distinct of 4 data"},
                          {{0, 1, 2, 3}, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.size());
        std::string text;
        for (const std::size_t row : c.rows)
            text += lines[row] + "\n";
        std::ofstream(folder / "few.fdt") << text;
        const Outcome r = run(
            {"-f", "few.fdt", "--json", "few.json", "--faults", "few.csv", "--convert", "conv", "--bootstrap", "100"});
        const Outcome dialogue = run({}, "few.fdt\ndialogue.cdm\n2\n");
        ASSERT_EQ(dialogue.status, 0) << dialogue.err;
        EXPECT_EQ(contents(folder / "few.cdm"), contents(folder / "dialogue.cdm"));
        EXPECT_EQ(contents(folder / "conv" / "few.fdt"), text);
        if (c.said.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find("Quality: E (held from D by 4 distinct data"), std::string::npos) << r.out;
            EXPECT_TRUE(fs::exists(folder / "few.json"));
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "Tarsel: few.fdt: " + c.said + why);
            EXPECT_EQ(r.out, "");
            EXPECT_FALSE(fs::exists(folder / "few.json"));
            EXPECT_FALSE(fs::exists(folder / "few.csv"));
        }
        for (const char* name : {"few.cdm", "few.json", "few.csv", "dialogue.cdm", "conv"})
            fs::remove_all(folder / name);
    }
}

// Dropping the data a first answer leaves unexplained: the JSON holds the
// second answer too.
TEST_F(TarselCommandLine, DropNotExplained)
{
    const Outcome r =
        run({"tym.fdt", "--bootstrap", "0", "--misfit-limit", "10", "--drop-not-explained", "--json", "tym.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(contents(folder / "tym.json"));
    ASSERT_TRUE(j.contains("without_not_explained"));
    EXPECT_EQ(j["without_not_explained"]["data_count"], 38 - int(j["not_explained"].size()));
    EXPECT_NE(r.out.find("Without the data not explained"), std::string::npos) << r.out;

    // Within 0.02 degrees fewer than 4 data fit: no second answer, a warning.
    const Outcome few = run(
        {"tym.fdt", "-f", "--bootstrap", "0", "--misfit-limit", "0.02", "--drop-not-explained", "--json", "tym.json"});
    ASSERT_EQ(few.status, 0) << few.err;
    const nlohmann::json k = nlohmann::json::parse(contents(folder / "tym.json"));
    EXPECT_FALSE(k.contains("without_not_explained"));
    ASSERT_GE(k["not_explained"].size(), 35u);
    EXPECT_EQ(few.out.find("Without the data not explained ("), std::string::npos) << few.out;
    EXPECT_NE(few.out.find("Warning: Without the data not explained, only "), std::string::npos) << few.out;
    EXPECT_NE(few.out.find("four unknowns; no second answer.\n"), std::string::npos) << few.out;
}

// Each wrong command line or impossible output gets one line on standard
// error and its status, and leaves every existing file as it was.
TEST_F(TarselCommandLine, FailuresAreOneLineAndTouchNothing)
{
    std::ofstream(folder / "tym.cdm") << "old";
    std::ofstream(folder / "other.fdt") << "120 60 210 30 N\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err_start;
    };
    const Case cases[] = {
        {{"--frobnicate", "tym.fdt"}, 2, "Tarsel: unknown option --frobnicate; -- ends the options"},
        {{"-q"}, 2, "Tarsel: no data file given (Tarsel --help tells more)"},
        {{"-w", "2", "--force"}, 2, "Tarsel: no data file given (Tarsel --help tells more)"},
        {{"-w", "5", "tym.fdt"}, 2, "Tarsel: --weight: '5' is not a whole number from 1 to 4"},
        // Values no range check caught: refused before any file is read or written.
        {{"-f", "--confidence", "nan", "tym.fdt"}, 2, "Tarsel: --confidence: 'nan' is not a percentage from 1 to 99.9"},
        {{"-f", "--misfit-limit", "nan", "tym.fdt"}, 2, "Tarsel: --misfit-limit: 'nan' is not a number of degrees"},
        {{"-f", "--declination", "nan", "tym.fdt"}, 2, "Tarsel: --declination: 'nan' is not a number of degrees"},
        {{"-f", "--seed", "-1", "tym.fdt"}, 2, "Tarsel: --seed: '-1' is not a whole number in decimal digits"},
        {{"-f", "--json", "", "--faults", "", "--plots", "", "--convert", "", "-o", "", "tym.fdt"},
         2,
         "Tarsel: --output: the name is empty"},
        {{"-f", "--json", "", "tym.fdt"}, 2, "Tarsel: --json: the name is empty"},
        {{"-lead.fdt"},
         2,
         "Tarsel: unknown option -lead.fdt; -- ends the options, so a data file named so goes "
         "after it: Tarsel -- -lead.fdt"},
        // A folder where a file is meant, and a file where a folder is.
        {{"--json", "sub", "tym.fdt"}, 2, "Tarsel: --json sub is a folder: with one data file, --json names the file"},
        {{"-f", "--faults", "sub", "tym.fdt"}, 2, "Tarsel: --faults sub is a folder: with one data file, --faults"},
        {{"-f", "--dihedra", "sub", "tym.fdt"}, 2, "Tarsel: --dihedra sub is a folder: with one data file, --dihedra"},
        {{"-f", "--dihedra", "a_file", "tym.fdt", "other.fdt"},
         2,
         "Tarsel: --dihedra a_file is a file: with several data files, --dihedra names the folder of their files"},
        {{"-f", "--dihedra", "", "tym.fdt"}, 2, "Tarsel: --dihedra: the name is empty"},
        {{"-f", "--faults", "r", "--dihedra", "r", "tym.fdt", "sub/tym.fdt"},
         2,
         "Tarsel: r/tym.csv would be written twice"},
        {{"-f", "-o", "sub", "tym.fdt"}, 2, "Tarsel: --output sub is a folder: --output names the result file"},
        {{"-f", "--json", "a_file", "tym.fdt", "other.fdt"},
         2,
         "Tarsel: --json a_file is a file: with several data files, --json names the folder of their files"},
        {{"-f", "--json", ".", "sub/tym.fdt", "other.fdt"},
         2,
         "Tarsel: " + (fs::path(".") / "tym.json").string() + " would be written, but it is a folder"},
        {{"-o", "x.cdm", "tym.fdt", "other.fdt"}, 2, "Tarsel: --output names the result file of one data file"},
        {{"-o", "tym.fdt", "tym.fdt"}, 2, "Tarsel: tym.fdt would be written, but it is a data file of this run"},
        // tym.fdt's results would replace tym.cdm, another data file of the run.
        {{"tym.fdt", "tym.cdm"}, 2, "Tarsel: tym.cdm would be written, but it is a data file of this run"},
        {{"tym.fdt"}, 1, "Tarsel: tym.cdm exists; --force replaces it"},
        {{"missing.fdt"}, 1, "Tarsel: File missing.fdt could not be opened: No such file or directory."},
        {{"--format", "csv", "missing.fdt"},
         1,
         "Tarsel: File missing.fdt could not be opened: No such file or directory."},
        {{"-q", "--json", "r", "tym.fdt", "sub/tym.fdt"}, 2, "Tarsel: "},
        {{"--plots", "figs", "--plot-format", "jpg", "tym.fdt"},
         2,
         "Tarsel: --plot-format: 'jpg' is not png, svg or pdf"},
        // Two data files of one name would draw the same figures.
        {{"-q", "--plots", "figs", "tym.fdt", "sub/tym.fdt"}, 2, "Tarsel: figs/tym_net.png would be written twice"},
    };
    fs::create_directory(folder / "sub");
    fs::copy_file(data, folder / "sub" / "tym.fdt");
    fs::create_directory(folder / "tym.json");
    std::ofstream(folder / "a_file") << "a file";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const std::vector<std::string> before = names();
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(names(), before);
        EXPECT_EQ(contents(folder / "tym.cdm"), "old");
    }
}

// --plots DIR: the six figures of each data file, in the format asked
// for, the same bytes from the same run; an existing figure is replaced
// only with --force.
TEST_F(TarselCommandLine, PlotsWriteTheSixFigures)
{
    const std::vector<std::string> figures{"tym_dihedra", "tym_misfit", "tym_mohr", "tym_net", "tym_poles", "tym_pt"};
    for (const std::string format : {"png", "svg", "pdf"}) {
        SCOPED_TRACE(format);
        const Outcome r = run({"-q", "-f", "--bootstrap", "50", "--plots", "figs", "--plot-format", format, "tym.fdt"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::vector<std::string> expected, written;
        for (const std::string& f : figures)
            expected.push_back(f + "." + format);
        for (const auto& e : fs::directory_iterator(folder / "figs"))
            if (e.path().extension() == "." + format)
                written.push_back(e.path().filename().string());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, expected);
        const std::string net = contents(folder / "figs" / ("tym_net." + format));
        const std::string start = format == "png" ? "\x89PNG" : format == "svg" ? "<?xml" : "%PDF";
        EXPECT_EQ(net.rfind(start, 0), 0u);
        // Drawn again by another run: the same bytes.
        ASSERT_EQ(run({"-q", "-f", "--bootstrap", "50", "--plots", "figs", "--plot-format", format, "tym.fdt"}).status,
                  0);
        EXPECT_TRUE(contents(folder / "figs" / ("tym_net." + format)) == net);
    }

    fs::remove(folder / "tym.cdm");
    fs::create_directory(folder / "old");
    std::ofstream(folder / "old" / "tym_mohr.png") << "old";
    const Outcome r = run({"-q", "--bootstrap", "0", "--plots", "old", "tym.fdt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Tarsel: old/tym_mohr.png exists; --force replaces it\n");
    EXPECT_EQ(contents(folder / "old" / "tym_mohr.png"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "old"), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(folder / "tym.cdm"));
}

// A folder the figures cannot go to: the result file and the report stay,
// then one line says why, and the status is 1; no figure, nothing
// half-written.
TEST_F(TarselCommandLine, PlotsIntoABadFolderFailAfterTheResults)
{
    std::ofstream(folder / "a_file") << "not a folder";
    for (const std::string& bad : {std::string("a_file"), std::string("a_file/figs")}) {
        SCOPED_TRACE(bad);
        const Outcome r = run({"-f", "--bootstrap", "0", "--json", "tym.json", "--plots", bad, "tym.fdt"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("Tarsel: tym.fdt: the folder " + bad + " for the figures cannot be made: ", 0), 0u)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.out.find("Refined state"), std::string::npos);
        EXPECT_TRUE(fs::exists(folder / "tym.json"));
        EXPECT_EQ(contents(folder / "a_file"), "not a folder");
        EXPECT_EQ(names(), (std::vector<std::string>{"a_file", "tym.cdm", "tym.fdt", "tym.json"}));
    }
}

// The figures are drawn by a module the program loads at its first figure.
// Without it, or with another build's in its place, the result file and the
// report stay, one line says why, and the status is 1; a run without
// figures does not need it. An older module whose answer and source sizes
// are this program's but whose drawing has another signature is refused by
// its missing interface number before anything of it is called (a call
// ended the program with SIGABRT), as is one of another interface number.
TEST_F(TarselCommandLine, FiguresWithoutTheirModule)
{
    const fs::path bin = folder / "bin", program = bin / "Tarsel";
    fs::create_directories(bin);
    fs::copy_file(TARSEL_EXECUTABLE, program);
    const fs::path module = fs::path(TARSEL_EXECUTABLE).parent_path() / "libtarsel_figures.so";
    ASSERT_TRUE(fs::exists(module)) << "the build puts the module beside the program";
    struct Case {
        const char* what;
        const char* in_place; // a library standing in for the module, or nullptr
        std::string error;    // the whole of standard error, or its start
        bool whole = true;
    };
    const std::string other = "Tarsel: tym.fdt: the figures module " + bin.string() +
                              "/libtarsel_figures.so is not this program's (another build";
    const std::string remedy = "; install Tarsel and its module from one build)\n";
    const Case cases[] = {
        {"no module", nullptr,
         "Tarsel: tym.fdt: the figures cannot be drawn: their module libtarsel_figures.so: not found beside the "
         "program nor in its library folder\n"},
        {"an older build's", TARSEL_OLD_FIGURES_MODULE, other + ", older than its interface number" + remedy},
        {"another interface", TARSEL_OTHER_FIGURES_MODULE, other + ": interface ", false},
        // The module's reason crosses back to the program, which reports it.
        {"a drawing that fails", TARSEL_FAILING_FIGURES_MODULE,
         "Tarsel: tym.fdt: the drawing surface could not be made (out of memory)\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(bin / "libtarsel_figures.so");
        if (c.in_place)
            fs::copy_file(c.in_place, bin / "libtarsel_figures.so");
        fs::remove_all(folder / "figs");
        fs::remove(folder / "tym.cdm");
        const Outcome r = run_in_shell("", {"-f", "--bootstrap", "0", "--plots", "figs", "tym.fdt"}, "", program);
        EXPECT_EQ(r.status, 1);
        if (c.whole) {
            EXPECT_EQ(r.err, c.error);
        } else {
            EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            EXPECT_NE(r.err.find(remedy), std::string::npos) << r.err;
        }
        EXPECT_NE(r.out.find("Refined state"), std::string::npos);
        EXPECT_TRUE(fs::exists(folder / "tym.cdm"));
        EXPECT_TRUE(fs::is_empty(folder / "figs"));
    }
    fs::remove(folder / "tym.cdm");
    EXPECT_EQ(run_in_shell("", {"-q", "--bootstrap", "0", "tym.fdt"}, "", program).status, 0);
}

// With no font to be found (fontconfig given a configuration without any),
// the sigma, Phi and degree signs of the figures are boxes: one warning a
// run names them and the mend, after the figures, which are whole, and the
// status stays 0. With the fonts, standard error stays empty.
TEST_F(TarselCommandLine, FiguresWithoutFontsSayOnceThatTheyShowBoxes)
{
    fs::copy_file(data, folder / "two.fdt");
    const fs::path conf = folder / "no_fonts.conf";
    std::ofstream(conf)
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig></fontconfig>\n";
    for (const bool fonts : {true, false}) {
        SCOPED_TRACE(fonts ? "fonts" : "no fonts");
        fs::remove_all(folder / "figs");
        const Outcome r = run_in_shell(fonts ? "" : "FONTCONFIG_FILE=" + quote(conf.string()) + " ",
                                       {"-q", "-f", "--bootstrap", "20", "--plots", "figs", "tym.fdt", "two.fdt"});
        EXPECT_EQ(r.status, 0) << r.err;
        for (const char* name : {"tym_net.png", "tym_misfit.png", "two_net.png", "two_misfit.png"})
            EXPECT_GT(fs::file_size(folder / "figs" / name), 1000u) << name;
        if (fonts) {
            EXPECT_EQ(r.err, "");
            continue;
        }
        EXPECT_EQ(r.err.rfind("Tarsel: warning: the fonts found have no glyph for ", 0), 0u) << r.err;
        for (const char* named : {"\u03c3 (U+03C3)", "\u03a6 (U+03A6)", "\u00b0 (U+00B0)"})
            EXPECT_NE(r.err.find(named), std::string::npos) << named << " in " << r.err;
        const std::string end = ": the figures show boxes in their place (install fonts-dejavu-core)\n";
        EXPECT_EQ(r.err.find(end), r.err.size() - end.size()) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// A data error names the file and the line where the datum stands (a lone
// CR ends a line as LF does) and the value at fault; bytes of the data a
// terminal would act on are shown escaped.
TEST_F(TarselCommandLine, DataErrorsNameTheLine)
{
    struct Case {
        std::vector<std::string> args;
        std::string text, err;
    };
    const std::string esc_nul = std::string("\x1b[2J") + '\0';
    const std::string too_large = "\" is not a number Tarsel can hold (larger than 3.4e38 in size)\n";
    const std::string overlong = "120 60 210 30 N\n" + std::string(70000, '1') + "\n";
    std::string too_many;
    for (int i = 0; i < 32768; ++i)
        too_many += "120 60 210 30 N\n";
    const Case cases[] = {
        // The limits, in both readers' words alike; the own reader stops
        // before the datum beyond the limit, whose line it does not name.
        {{}, overlong, "Tarsel: bad.fdt:2: the line is longer than 65536 characters\n"},
        {{"--format", "dipdir"}, overlong, "Tarsel: bad.fdt:2: the line is longer than 65536 characters\n"},
        {{}, too_many, "Tarsel: bad.fdt: more data than the limit of 32767\n"},
        {{"--format", "dipdir"}, too_many, "Tarsel: bad.fdt:32768: more data than the limit of 32767\n"},
        {{}, "120 60 210 30 N\n\n10 20 30 40 X\n", "Tarsel: bad.fdt:3: datum 2 has a sense other than N, R, D or S\n"},
        {{}, "120 60 210 30 N\r\r10 20 30 40 X\r", "Tarsel: bad.fdt:3: datum 2 has a sense other than N, R, D or S\n"},
        {{},
         "120 60 210 30 N\r\n120 60 210 30 N\r\r\n10 20 30 40 X\n",
         "Tarsel: bad.fdt:4: datum 3 has a sense other than N, R, D or S\n"},
        {{},
         "120 60 210 30 N\n10 20 30 1e308 N\n",
         "Tarsel: bad.fdt:2: datum 2 cannot be read: the slip plunge \"1e308" + too_large},
        {{}, "120 nan 210 30 N\n", "Tarsel: bad.fdt:1: datum 1 cannot be read: the dip \"nan\" is no number\n"},
        {{},
         "120 60 210 30 N\n\ninf 60 210 30 N\n",
         "Tarsel: bad.fdt:3: datum 2 cannot be read: the dip direction \"inf\" is no number\n"},
        {{},
         "120,60,,30,N\n",
         "Tarsel: bad.fdt:1: datum 1 cannot be read: the slip azimuth is missing (nothing between two commas)\n"},
        {{},
         "120 60 210\n",
         "Tarsel: bad.fdt:1: datum 1 cannot be read (five values are needed: dip direction, dip, slip azimuth, slip "
         "plunge, sense)\n"},
        {{},
         "120 60 210 3" + esc_nul + "0 N\n",
         "Tarsel: bad.fdt:1: datum 1 cannot be read: the slip plunge \"3\\x1b[2J\\x000\" is no number\n"},
        {{"--format", "dipdir"},
         "120 60 210 30 " + esc_nul + "N\n",
         "Tarsel: bad.fdt:1: the sense \"\\x1b[2J\\x00N\" is none of N, normal, R, reverse, thrust, inverse, D, "
         "dextral, S, sinistral\n"},
        {{"--format", "dipdir"}, "120 60 210 1e308 N\n", "Tarsel: bad.fdt:1: the slip plunge \"1e308" + too_large},
        {{"--format", "rhr-rake"},
         "47 61 -95\r\r47 61 -181\r",
         "Tarsel: bad.fdt:3: the rake -181 is outside -180 to 180\n"},
        {{"--format", "csv"},
         "dd,dip,rake\r1,2,3\r\r1,2\r",
         "Tarsel: bad.fdt:4: the rake is missing: the row holds 2 fields; the header names 3\n"},
        {{"--format", "strike-quadrant-pitch"},
         "047 61" + esc_nul + " 80E N\n",
         "Tarsel: bad.fdt:1: the dip \"61\\x1b[2J\\x00\" has no letter of the side the plane dips to\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 200)));
        std::ofstream(folder / "bad.fdt", std::ios::binary) << c.text;
        std::vector<std::string> args = c.args;
        args.push_back("bad.fdt");
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.err.find_first_of(std::string("\x1b\r", 2) + '\0'), std::string::npos);
        EXPECT_FALSE(fs::exists(folder / "bad.cdm"));
    }
}

// No run keeps a fitness table of the whole grid: the result file needs the
// sums alone, and the resampling the rows of the leading candidates, scored
// afresh. 3990 data, whose whole table would take 237 MB, fit in an address
// space of 160 MB, with and without resamples, and give the dialogue's
// result file and the same report as a run without a limit.
TEST_F(TarselCommandLine, NoRunKeepsTheWholeTable)
{
#ifdef TARSEL_SANITIZED
    GTEST_SKIP() << "memory limits do not apply under the sanitizers";
#endif
    const std::string example = contents(data);
    {
        std::ofstream many(folder / "many.fdt");
        for (int i = 0; i < 105; ++i)
            many << example;
    }
    const Outcome dialogue = run({}, "many.fdt\ndialogue.cdm\n2\n");
    ASSERT_EQ(dialogue.status, 0) << dialogue.out << dialogue.err;
    const std::string limited = "ulimit -v 160000; ";
    for (const char* resamples : {"0", "20"}) {
        SCOPED_TRACE(resamples);
        const Outcome free = run({"-f", "--bootstrap", resamples, "-o", "free.cdm", "many.fdt"});
        ASSERT_EQ(free.status, 0) << free.err;
        const Outcome bounded = run_in_shell(limited, {"-f", "--bootstrap", resamples, "-o", "free.cdm", "many.fdt"});
        ASSERT_EQ(bounded.status, 0) << bounded.err;
        EXPECT_EQ(bounded.out, free.out);
        EXPECT_EQ(contents(folder / "free.cdm"), contents(folder / "dialogue.cdm"));
    }
}

// Strikes written where dip directions belong: the run goes on, but most
// lines are warned of, on standard error and in the JSON report.
TEST_F(TarselCommandLine, DataInTheWrongNotationAreWarnedOf)
{
    std::ifstream in(data);
    std::ofstream wrong(folder / "wrong.fdt");
    double dip_direction, dip, azimuth, plunge;
    std::string sense;
    while (in >> dip_direction >> dip >> azimuth >> plunge >> sense)
        wrong << dip_direction - 90.0 << " " << dip << " " << azimuth << " " << plunge << " " << sense << "\n";
    wrong.close();
    const Outcome r = run({"-q", "--bootstrap", "0", "--json", "wrong.json", "wrong.fdt"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.err);
    std::set<int> warned;
    std::string line;
    std::size_t count = 0;
    while (std::getline(lines, line)) {
        int number = 0;
        char rest[16] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "Tarsel: wrong.fdt:%d: warning: %15c", &number, rest), 2) << line;
        warned.insert(number);
        ++count;
    }
    EXPECT_GE(warned.size(), 30u) << r.err;
    const nlohmann::json j = nlohmann::json::parse(contents(folder / "wrong.json"));
    std::size_t in_json = 0;
    for (const auto& w : j["warnings"])
        in_json += std::string(w).rfind("line ", 0) == 0;
    EXPECT_EQ(in_json, count);
}

// A value out of range is an error for its file, naming the line; nothing
// is written for it, and the other files of the run go on.
TEST_F(TarselCommandLine, ValuesOutOfRangeAreErrors)
{
    struct Case {
        std::vector<std::string> args;
        const char* text;
        std::string err;
        const char* good; // a file of the same notation
    };
    // Four data each: fewer get no answer.
    const char* const dipdir = "137 61 117 59.5 N\n128 59 146.9 57.6 N\n2 80 287.5 56.6 N\n324 68 294.4 65.1 N\n";
    const Case cases[] = {
        {{}, "137 61 117 59.5 N\n\n137 95 117 59.5 N\n", "Tarsel: bad.fdt:3: the dip 95 is outside 0 to 90\n", dipdir},
        {{},
         "137 61 117 59.5 N\n137 61 400 59.5 N\n",
         "Tarsel: bad.fdt:2: the slip azimuth 400 is outside -360 to 360\n",
         dipdir},
        {{"--format", "rhr-rake"},
         "47 61 -95\n47 61 -181\n",
         "Tarsel: bad.fdt:2: the rake -181 is outside -180 to 180\n",
         "47 61 -95\n120 40 90\n200 75 10\n300 55 -30\n"},
        {{"--format", "strike-quadrant-pitch"},
         "047 61S 91E N\n",
         "Tarsel: bad.fdt:1: the pitch 91 is outside 0 to 90\n",
         "047 61S 80E N\n047 45S 90E N\n137 70W 90S R\n120 30N 45E N\n"},
        {{"--format", "csv"},
         "strike,dip,rake\n",
         "Tarsel: bad.fdt: the file holds no datum\n",
         "dd,dip,rake\n1,2,3\n90,40,-90\n180,60,45\n270,80,170\n"},
        {{}, "", "Tarsel: bad.fdt: the file holds no datum\n", dipdir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(folder / "bad.fdt") << c.text;
        std::ofstream(folder / "good.fdt") << c.good;
        std::vector<std::string> args = c.args;
        for (const char* a : {"-q", "--bootstrap", "0", "--json", "out", "--convert", "conv", "bad.fdt", "good.fdt"})
            args.push_back(a);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fs::exists(folder / "bad.cdm"));
        EXPECT_FALSE(fs::exists(folder / "out" / "bad.json"));
        EXPECT_FALSE(fs::exists(folder / "conv" / "bad.fdt"));
        EXPECT_TRUE(fs::exists(folder / "conv" / "good.fdt"));
        fs::remove_all(folder / "out");
        fs::remove_all(folder / "conv");
        fs::remove(folder / "good.cdm");
    }
    const Outcome r = run({"--format", "rake", "tym.fdt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("Tarsel: --format: ", 0), 0u) << r.err;
}

// --convert writes the data file's notation with each line's remark, turned
// by the declination; an existing file is replaced only with --force.
TEST_F(TarselCommandLine, ConvertWritesTheDataFilesNotation)
{
    std::ofstream(folder / "field.txt") << "# strike, dip and side, pitch and end, sense\n"
                                           "047 61S 90E N site 1\n"
                                           "N43W 80 NE 0 N reverse\n"
                                           "047 45S 90E N\n"
                                           "137 70W 90S R\n";
    const std::string more = "2 80 287.5 56.6 N\n324 68 294.4 65.1 N\n"; // four data: an answer
    std::ofstream(folder / "plain.fdt") << "137 61 117 59.5 n site 1\n128,59,146.9,57.6,N\n" + more;
    const Outcome r = run({"-q", "--bootstrap", "0", "--format", "strike-quadrant-pitch", "--declination", "-2",
                           "--convert", "conv", "field.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(contents(folder / "conv" / "field.fdt"),
              "135 61 135 61 N site 1\n45 80 315 0 R\n135 45 135 45 N\n225 70 225 70 R\n");
    // A dip-slip sense on a line along the strike is warned of.
    EXPECT_EQ(r.err, "Tarsel: field.txt:3: warning: a reverse sense on a lineation 0.0 degrees from the strike "
                     "decides nothing reliable\n");

    std::ofstream(folder / "conv" / "plain.fdt") << "old";
    const Outcome kept = run({"-q", "--bootstrap", "0", "--convert", "conv", "plain.fdt"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.err, "Tarsel: " + (fs::path("conv") / "plain.fdt").string() + " exists; --force replaces it\n");
    EXPECT_EQ(contents(folder / "conv" / "plain.fdt"), "old");
    const Outcome replaced = run({"-q", "-f", "--bootstrap", "0", "--convert", "conv", "plain.fdt"});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(contents(folder / "conv" / "plain.fdt"), "137 61 117 59.5 N site 1\n128 59 146.9 57.6 N\n" + more);

    // Lines ended by a lone CR: each datum with its own line's remark.
    std::ofstream(folder / "mac.fdt", std::ios::binary)
        << "137 61 117 59.5 n site 1\r128,59,146.9,57.6,N\r2 80 287.5 56.6 N\r324 68 294.4 65.1 N\r";
    const Outcome mac = run({"-q", "--bootstrap", "0", "--convert", "conv", "mac.fdt"});
    ASSERT_EQ(mac.status, 0) << mac.err;
    EXPECT_EQ(contents(folder / "conv" / "mac.fdt"), "137 61 117 59.5 N site 1\n128 59 146.9 57.6 N\n" + more);
}

} // namespace
