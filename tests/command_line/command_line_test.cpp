#include "command_line/command_line.h"
#include "command_line/command_line_run.h"
#include "command_line/sites.h"
#include "common/error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarsel {
namespace {

using Words = std::vector<std::string>;

TEST(CommandLine, DefaultsAndEveryOption)
{
    ParsedCommandLine p = parse_command_line({"field.fdt"});
    ASSERT_TRUE(p.run);
    EXPECT_EQ(p.run->data_files, Words{"field.fdt"});
    EXPECT_EQ(p.run->weight_number, 2);
    EXPECT_EQ(p.run->output, "");
    EXPECT_FALSE(p.run->force);
    EXPECT_EQ(p.run->bootstrap, 1000);
    EXPECT_EQ(p.run->seed, 1u);
    EXPECT_EQ(p.run->confidence, 95.0);
    EXPECT_EQ(p.run->misfit_limit, 30.0);
    EXPECT_FALSE(p.run->drop_not_explained);
    EXPECT_FALSE(p.run->quiet);

    p = parse_command_line({"-w",     "4",
                            "-o",     "out.cdm",
                            "-f",     "--json",
                            "r.json", "--faults",
                            "r.csv",  "--bootstrap",
                            "0",      "--seed",
                            "77",     "--confidence",
                            "90",     "--misfit-limit",
                            "20.5",   "--drop-not-explained",
                            "-q",     "a.fdt"});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_EQ(p.run->weight_number, 4);
    EXPECT_EQ(p.run->output, "out.cdm");
    EXPECT_TRUE(p.run->force);
    EXPECT_EQ(p.run->json, "r.json");
    EXPECT_EQ(p.run->faults, "r.csv");
    EXPECT_EQ(p.run->bootstrap, 0);
    EXPECT_EQ(p.run->seed, 77u);
    EXPECT_EQ(p.run->confidence, 90.0);
    EXPECT_EQ(p.run->misfit_limit, 20.5);
    EXPECT_TRUE(p.run->drop_not_explained);
    EXPECT_TRUE(p.run->quiet);

    // --states: none without it, auto as 0, a count as itself.
    EXPECT_EQ(parse_command_line({"a.fdt"}).run->states, CommandLine::no_states);
    for (const auto& [word, states] : {std::pair{"auto", 0}, {"1", 1}, {"5", 5}}) {
        p = parse_command_line({"--states", word, "a.fdt"});
        ASSERT_TRUE(p.run) << p.text;
        EXPECT_EQ(p.run->states, states) << word;
    }
    EXPECT_EQ(parse_command_line({"--states", "6", "a.fdt"}).text,
              "Tarsel: --states: '6' is not auto or a whole number from 1 to 5 (Tarsel --help tells more)\n");

    p = parse_command_line({"--weight=3", "a.fdt", "b.fdt", "--", "-odd.fdt"});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_EQ(p.run->weight_number, 3);
    EXPECT_EQ(p.run->data_files, (Words{"a.fdt", "b.fdt", "-odd.fdt"}));
}

// Each wrong command line gets one line on standard error and status 2.
TEST(CommandLine, WrongCommandLines)
{
    const Words cases[] = {
        {},
        {"--frobnicate", "a.fdt"},
        {"-w", "5", "a.fdt"},
        {"-w", "0", "a.fdt"},
        {"-w", "linear", "a.fdt"},
        {"-o", "out.cdm", "a.fdt", "b.fdt"},
        {"--bootstrap", "-1", "a.fdt"},
        {"--confidence", "100", "a.fdt"},
        {"--misfit-limit", "-5", "a.fdt"},
        {"--seed", "x", "a.fdt"},
        {"-o"},
        // One result file cannot hold several sites'.
        {"--by-site", "-o", "out.cdm", "a.csv"},
        // Several states: auto or 1 to 5, in decimal digits.
        {"--states", "0", "a.fdt"},
        {"--states", "6", "a.fdt"},
        {"--states", "x", "a.fdt"},
        {"--states", "-1", "a.fdt"},
        {"--states", "Auto", "a.fdt"},
        {"--states", "", "a.fdt"},
        {"--states"},
        {"--summary", "", "a.fdt"},
        {"--summary-json=", "a.fdt"},
    };
    for (const Words& words : cases) {
        const ParsedCommandLine p = parse_command_line(words);
        EXPECT_FALSE(p.run) << testing::PrintToString(words);
        EXPECT_EQ(p.status, 2) << testing::PrintToString(words);
        EXPECT_EQ(p.text.rfind("Tarsel: ", 0), 0u) << p.text;
        EXPECT_EQ(p.text.find('\n'), p.text.size() - 1) << p.text;
    }
}

// A table's reading options: each named column and sense checked, and
// given only where a table is read (the csv notation, or spreadsheets).
TEST(CommandLine, TheReadingOptionsOfTables)
{
    ParsedCommandLine p =
        parse_command_line({"--format", "csv", "--columns", "-,id, strike ,Dip,dip_side,pitch,sense", "--sense",
                            "dextral", "--skip-incomplete", "--site-column", "Station", "a.csv"});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_EQ(p.run->columns, (std::vector<std::string>{"-", "id", "strike", "Dip", "dip_side", "pitch", "sense"}));
    EXPECT_EQ(p.run->sense, 'D');
    EXPECT_TRUE(p.run->skip_incomplete);
    EXPECT_EQ(p.run->site_column, "Station");
    p = parse_command_line(
        {"--sheet", "Sheet2", "--columns", "dd,dip,trend,plunge", "--sense", "N", "a.xlsx", "B.XLSX"});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_EQ(p.run->sheet, "Sheet2");
    p = parse_command_line({"--skip-incomplete", "--format", "strike-quadrant-pitch", "a.txt"});
    ASSERT_TRUE(p.run) << p.text;

    struct Case {
        Words words;
        const char* says;
    };
    const Case cases[] = {
        {{"--format", "csv", "--columns", "dd,dip,azimuth", "a.csv"}, "Tarsel: --columns: 'azimuth' is not a field"},
        {{"--format", "csv", "--columns", "dd,,dip", "a.csv"}, "Tarsel: --columns: '' is not a field"},
        {{"--format", "csv", "--sense", "X", "a.csv"}, "Tarsel: --sense: 'X' is not a sense"},
        {{"--columns", "dd,dip,trend,plunge,sense", "a.csv"}, "Tarsel: --columns reads tables alone"},
        {{"--format", "dipdir", "--sense", "N", "a.xlsx"}, "Tarsel: --sense reads tables alone"},
        {{"--format", "csv", "--sheet", "Sheet1", "a.csv"}, "Tarsel: --sheet chooses a sheet of spreadsheets"},
        {{"--sheet", "", "a.xlsx"}, "Tarsel: --sheet: the name is empty"},
        {{"--format", "csv", "--site-column", "", "a.csv"}, "Tarsel: --site-column: the name is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        p = parse_command_line(c.words);
        EXPECT_FALSE(p.run);
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.text.rfind(c.says, 0), 0u) << p.text;
        EXPECT_EQ(p.text.find('\n'), p.text.size() - 1) << p.text;
    }
}

// Every value is read strictly: a whole number in decimal digits, a finite
// number with nothing after it, a name that is not empty. A wrong one is
// one line naming the option and what it takes; nothing is run.
TEST(CommandLine, ValuesOutsideTheirRangesAreRefused)
{
    struct Option {
        const char* name;
        const char* range;
    };
    const Option numbers[] = {
        {"--weight", "a whole number from 1 to 4"},
        {"--bootstrap", "a whole number from 0 to 1000000"},
        {"--seed", "a whole number in decimal digits from 0 to 18446744073709551615"},
        {"--confidence", "a percentage from 1 to 99.9"},
        {"--misfit-limit", "a number of degrees from 0 to 180"},
        {"--declination", "a number of degrees from -180 to 180"},
    };
    const auto refusal = [](const std::string& option, const std::string& value, const std::string& range) {
        return "Tarsel: " + option + ": '" + value + "' is not " + range + " (Tarsel --help tells more)\n";
    };
    struct Case {
        Words words;
        std::string text;
    };
    std::vector<Case> cases;
    for (const Option& o : numbers)
        for (const char* value : {"nan", "NaN", "inf", "-inf", "1e999", "95x", "", " 5", "5 ", "0x10"})
            cases.push_back({{o.name, value, "a.fdt"}, refusal(o.name, value, o.range)});
    for (const char* value : {"-1", "18446744073709551616", "99999999999999999999", "0b1", "+1", "1e3", "1.0"})
        cases.push_back({{"--seed", value, "a.fdt"}, refusal("--seed", value, numbers[2].range)});
    for (const char* value : {"5", "0", "2.0", "-1"})
        cases.push_back({{"-w", value, "a.fdt"}, refusal("--weight", value, numbers[0].range)});
    cases.push_back({{"--bootstrap", "1000001", "a.fdt"}, refusal("--bootstrap", "1000001", numbers[1].range)});
    cases.push_back({{"--confidence", "99.91", "a.fdt"}, refusal("--confidence", "99.91", numbers[3].range)});
    cases.push_back({{"--misfit-limit", "-0.5", "a.fdt"}, refusal("--misfit-limit", "-0.5", numbers[4].range)});
    cases.push_back({{"--declination", "+-5", "a.fdt"}, refusal("--declination", "+-5", numbers[5].range)});
    cases.push_back({{"--format", "", "a.fdt"},
                     refusal("--format", "", "a notation: dipdir, rhr-rake, dipdir-rake, strike-quadrant-pitch, csv")});
    cases.push_back({{"--plot-format", "", "a.fdt"}, refusal("--plot-format", "", "png, svg or pdf")});
    cases.push_back({{"--plot-format", "jpg", "a.fdt"}, refusal("--plot-format", "jpg", "png, svg or pdf")});
    // A line end or a terminal's control in a value is shown escaped, so
    // the refusal stays one line and the terminal is not acted on.
    cases.push_back({{"--confidence", "9\n5", "a.fdt"}, refusal("--confidence", "9\\x0a5", numbers[3].range)});
    cases.push_back({{"--seed", "\x1b[2J", "a.fdt"}, refusal("--seed", "\\x1b[2J", numbers[2].range)});
    cases.push_back({{"-\x1b[2J", "a.fdt"},
                     "Tarsel: unknown option -\\x1b[2J; -- ends the options, so a data file named so goes after it: "
                     "Tarsel -- -\\x1b[2J (Tarsel --help tells more)\n"});
    const std::pair<const char*, const char*> names[] = {
        {"--output", "it names the result file"},
        {"--json", "it names a file, or a folder with several data files"},
        {"--faults", "it names a file, or a folder with several data files"},
        {"--convert", "it names a folder"},
        {"--plots", "it names a folder"},
    };
    for (const auto& [option, what] : names) {
        const std::string text =
            "Tarsel: " + std::string(option) + ": the name is empty; " + what + " (Tarsel --help tells more)\n";
        cases.push_back({{option, "", "a.fdt"}, text});
        // CLI11 would take a.fdt for the value of --json=.
        cases.push_back({{std::string(option) + "=", "a.fdt"}, text});
    }
    cases.push_back({{"-o", "", "a.fdt"},
                     "Tarsel: --output: the name is empty; it names the result file (Tarsel --help tells more)\n"});
    for (const Case& c : cases) {
        const ParsedCommandLine p = parse_command_line(c.words);
        EXPECT_FALSE(p.run) << testing::PrintToString(c.words);
        EXPECT_EQ(p.status, 2) << testing::PrintToString(c.words);
        EXPECT_EQ(p.text, c.text) << testing::PrintToString(c.words);
    }
}

// The edges of each range, and values only decimal digits could be read as.
TEST(CommandLine, ValuesAtTheEdgesOfTheirRanges)
{
    ParsedCommandLine p =
        parse_command_line({"--seed", "18446744073709551615", "-w", "1", "--bootstrap", "1000000", "--confidence",
                            "99.9", "--misfit-limit", "180", "--declination", "-180", "a.fdt"});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_EQ(p.run->seed, 18446744073709551615u);
    EXPECT_EQ(p.run->weight_number, 1);
    EXPECT_EQ(p.run->bootstrap, 1000000);
    EXPECT_EQ(p.run->confidence, 99.9);
    EXPECT_EQ(p.run->misfit_limit, 180.0);
    EXPECT_EQ(p.run->declination, -180.0);

    p = parse_command_line({"--seed", "010", "--confidence", "1", "--misfit-limit", "0", "--declination", "+2.5",
                            "--bootstrap", "0", "-w", "4", "a.fdt"});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_EQ(p.run->seed, 10u); // decimal, not octal
    EXPECT_EQ(p.run->confidence, 1.0);
    EXPECT_EQ(p.run->misfit_limit, 0.0);
    EXPECT_EQ(p.run->declination, 2.5);
    EXPECT_EQ(p.run->bootstrap, 0);
    EXPECT_EQ(p.run->weight_number, 4);

    p = parse_command_line({"--seed", "0", "--declination", "1e-3", "a.fdt"});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_EQ(p.run->seed, 0u);
    EXPECT_EQ(p.run->declination, 0.001);
}

// A data file whose name starts with '-' looks like an option: the line
// says so and how to give it; after --, it is a data file.
TEST(CommandLine, NamesStartingWithADash)
{
    for (const Words& words : {Words{"-lead.fdt"}, Words{"a.fdt", "-lead.fdt"}, Words{"-lead.fdt", "a.fdt"}}) {
        const ParsedCommandLine p = parse_command_line(words);
        EXPECT_FALSE(p.run);
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.text, "Tarsel: unknown option -lead.fdt; -- ends the options, so a data file named so goes after "
                          "it: Tarsel -- -lead.fdt (Tarsel --help tells more)\n")
            << testing::PrintToString(words);
    }
    const ParsedCommandLine p = parse_command_line({"-q", "--", "-lead.fdt", "--json="});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_EQ(p.run->data_files, (Words{"-lead.fdt", "--json="}));
    EXPECT_TRUE(p.run->json.empty());
}

TEST(CommandLine, HelpAndVersion)
{
    ParsedCommandLine p = parse_command_line({"--help"});
    EXPECT_FALSE(p.run);
    EXPECT_EQ(p.status, 0);
    for (const char* part :
         {"DATA_FILE", "--weight", "--output", "--force", "--json", "--faults", "--bootstrap", "--seed", "--confidence",
          "--misfit-limit", "--drop-not-explained", "--quiet", "hyperbolic tangent", "Exit status",
          // Each value's range.
          "1 to 4", "0 to 1000000", "0 to 18446744073709551615", "1 to 99.9", "0 to 180", "-180 to 180",
          "png, svg or pdf", "dipdir, rhr-rake, dipdir-rake, strike-quadrant-pitch, csv"})
        EXPECT_NE(p.text.find(part), std::string::npos) << part;
    p = parse_command_line({"--version"});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.text, "Tarsel 1.0\n");
}

// A site's name in its outputs' names: what a file name may hold
// anywhere, nothing that hides the file, reaches into a folder or needs
// quoting; each character one '_', a UTF-8 one too.
TEST(Sites, SafeNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"A", "A"},
        {"North 1", "North_1"},
        {"S-2.b_c", "S-2.b_c"},
        {"../up", "_._up"},
        {".hidden", "_hidden"},
        {"a/b\\c", "a_b_c"},
        {"\xc3\x89lan", "_lan"},  // É, one character
        {"d\xe9p\xf4t", "d_p_t"}, // Latin-1 bytes, no UTF-8
        {"tab\tnew\nline", "tab_new_line"},
        {"\"quoted\";*?", "_quoted____"},
    };
    for (const auto& [site, safe] : cases)
        EXPECT_EQ(safe_site_name(site), safe) << site;
}

notations::Datum datum_at(std::int64_t line, const std::string& site)
{
    notations::Datum d;
    d.line = line;
    d.site = site;
    return d;
}

// Sites in the order of their first datum, each with its data in file
// order and the warnings of its lines; a datum without a site, or two
// sites of one file name, is refused naming the line or the sites.
TEST(Sites, PartedInTheOrderOfTheirFirstDatum)
{
    notations::DataSet read;
    for (const auto& [line, site] : std::vector<std::pair<int, std::string>>{{2, "B"}, {3, "A"}, {5, "B"}, {6, "C"}})
        read.data.push_back(datum_at(line, site));
    read.warnings = {{5, "off its plane"}, {6, "decides nothing"}};
    const std::vector<Site> sites = sites_of(read);
    ASSERT_EQ(sites.size(), 3u);
    EXPECT_EQ(sites[0].name, "B");
    EXPECT_EQ(sites[1].name, "A");
    EXPECT_EQ(sites[2].name, "C");
    ASSERT_EQ(sites[0].set.data.size(), 2u);
    EXPECT_EQ(sites[0].set.data[0].line, 2);
    EXPECT_EQ(sites[0].set.data[1].line, 5);
    ASSERT_EQ(sites[0].set.warnings.size(), 1u);
    EXPECT_EQ(sites[0].set.warnings[0].text, "off its plane");
    EXPECT_TRUE(sites[1].set.warnings.empty());
    ASSERT_EQ(sites[2].set.warnings.size(), 1u);
    EXPECT_EQ(site_data_name("dir/field.csv", sites[0]), (std::filesystem::path("dir") / "field_B.csv").string());

    read.data.push_back(datum_at(9, ""));
    try {
        sites_of(read);
        ADD_FAILURE() << "a datum without a site was taken";
    } catch (const Error& e) {
        EXPECT_EQ(e.line, 9);
        EXPECT_EQ(e.message, "the datum has no site; --by-site inverts each site apart and needs one for every datum");
    }
    read.data.back().site = "A/1";
    read.data.push_back(datum_at(10, "A 1"));
    try {
        sites_of(read);
        ADD_FAILURE() << "two sites of one file name were taken";
    } catch (const Error& e) {
        EXPECT_EQ(e.message, "the sites \"A/1\" and \"A 1\" would both be named A_1 in the outputs' names; rename one");
    }
}

// What a terminal shows of bytes: a carriage return goes back to the
// line's start, ESC [K clears the rest of the line.
std::vector<std::string> screen_of(const std::string& bytes)
{
    std::vector<std::string> lines{""};
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string& line = lines.back();
        if (bytes.compare(i, 3, "\033[K") == 0) {
            line.resize(column);
            i += 2;
        } else if (bytes[i] == '\r') {
            column = 0;
        } else if (bytes[i] == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            if (column < line.size())
                line[column] = bytes[i];
            else
                line += bytes[i];
            ++column;
        }
    }
    return lines;
}

// On a terminal the progress line is cleared before each warning and
// before the report, and a warning told there is not printed again in the
// report; away from a terminal the report keeps it.
TEST(CommandLineRun, ProgressAndWarningsOnATerminal)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("tarsel-terminal-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string data = (folder / "w.fdt").string();
    {
        std::ifstream example(TARSEL_EXAMPLE_DATA);
        std::ofstream out(data);
        out << example.rdbuf() << "120 60 300 5 N\n"; // a lineation far off its plane
    }
    CommandLine c;
    c.data_files = {data};
    c.bootstrap = 0;
    c.force = true;
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "terminal" : "no terminal");
        std::ostringstream both; // standard output and error on one screen
        ASSERT_EQ(run_command_line(c, both, both, terminal), 0) << both.str();
        const std::vector<std::string> screen = screen_of(both.str());
        const std::string warning = "Tarsel: " + data + ":39: warning: the lineation lies ";
        const std::string report = data + ": 39 data, weight function 2 (linear), results in ";
        std::size_t warnings = 0, reports = 0, repeated = 0;
        for (const std::string& line : screen) {
            warnings += line.rfind(warning, 0) == 0;
            reports += line.rfind(report, 0) == 0;
            repeated += line.rfind("Warning: line 39: the lineation lies ", 0) == 0;
        }
        EXPECT_EQ(warnings, 1u) << both.str();
        EXPECT_EQ(reports, 1u) << both.str();
        EXPECT_EQ(repeated, terminal ? 0u : 1u) << both.str();
        EXPECT_EQ(screen.back(), "") << both.str();
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace tarsel
