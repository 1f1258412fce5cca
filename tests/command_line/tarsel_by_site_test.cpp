// The real Tarsel program site by site: each site's answer is that of its
// rows alone; the summary; the refusals; and the reports that join back
// to the data (the per-datum CSV's columns, the JSON's run record).
#include "program_runs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace program_runs;
using nlohmann::json;

class TarselBySite : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tarsel-by-site-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The example's 38 data in three sites, taken in turn, and a
        // fourth of three data: too few for an answer.
        std::vector<std::string> rows{"site,id,dip_direction,dip,trend,plunge,sense"};
        const char* const sites[] = {"North 1", "South/2", "\xc3\x89lan"};
        int k = 0;
        for (const std::string& line : lines_of(contents(TARSEL_EXAMPLE_DATA))) {
            std::istringstream values(line);
            std::string v[5];
            if (!(values >> v[0] >> v[1] >> v[2] >> v[3] >> v[4]))
                continue;
            rows.push_back(std::string(sites[k % 3]) + ",f" + std::to_string(k) + "," + v[0] + "," + v[1] + "," + v[2] +
                           "," + v[3] + "," + v[4]);
            ++k;
        }
        for (const char* tiny : {"120,60,210,30,N", "10,50,100,2,D", "200,70,290,10,S"})
            rows.push_back(std::string("Tiny,t,") + tiny);
        table = rows;
        write("sites.csv", rows);
    }
    void TearDown() override { fs::remove_all(folder); }

    void write(const std::string& name, const std::vector<std::string>& rows) const
    {
        std::ofstream out(folder / name);
        for (const std::string& row : rows)
            out << row << "\n";
    }

    Outcome run(const std::vector<std::string>& args) const { return run_program(folder, TARSEL_EXECUTABLE, args); }

    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            n.push_back(fs::relative(e.path(), folder).string());
        std::sort(n.begin(), n.end());
        return n;
    }

    fs::path folder;
    std::vector<std::string> table;
};

// The members that tell a run's files and options apart, not its answer.
json answer_only(json j)
{
    for (const char* key : {"data_file", "site", "result_file", "options"})
        j.erase(key);
    return j;
}

// Each site inverted apart gives the answer, the result file and the
// per-datum CSV of its rows alone (the other rows made comments, so that
// each datum keeps its line); the summary's row is that answer in short;
// the site of too few data gets its result file, its one line and a row
// that says so, and the run's status is 1.
TEST_F(TarselBySite, EachSitesAnswerIsThatOfItsRowsAlone)
{
    const std::vector<std::string> common{"--format", "csv", "--bootstrap", "100", "--seed", "3"};
    std::vector<std::string> args = common;
    for (const char* a : {"--by-site", "--json", "js", "--faults", "fa", "--summary", "sum.csv", "--summary-json",
                          "sum.json", "sites.csv"})
        args.push_back(a);
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 1);
    // The example's one warning, told once for the data file, then the site of too few data.
    const std::string tiny_line = "Tarsel: sites.csv, site Tiny: only 3 data: a stress state needs at least 4, as the "
                                  "reduced tensor has four unknowns; no answer, the results are in sites_Tiny.cdm\n";
    EXPECT_EQ(r.err, "Tarsel: sites.csv:40: warning: the lineation lies 14.5 degrees off its plane (the misfit is "
                     "measured to it as written)\n" +
                         tiny_line);
    EXPECT_TRUE(fs::exists(folder / "sites_Tiny.cdm"));
    EXPECT_FALSE(fs::exists(folder / "js" / "sites_Tiny.json"));
    EXPECT_FALSE(fs::exists(folder / "sites.cdm"));

    const json summary = json::parse(contents(folder / "sum.json"));
    EXPECT_EQ(summary["program"]["name"], "Tarsel");
    EXPECT_EQ(summary["options"]["by_site"], true);
    ASSERT_EQ(summary["sites"].size(), 4u);
    const std::vector<std::string> summary_csv = lines_of(contents(folder / "sum.csv"));
    ASSERT_EQ(summary_csv.size(), 5u);

    const std::pair<std::string, std::string> sites[] = {
        {"North 1", "North_1"}, {"South/2", "South_2"}, {"\xc3\x89lan", "_lan"}};
    for (std::size_t s = 0; s < 3; ++s) {
        const auto& [site, file] = sites[s];
        SCOPED_TRACE(site);
        std::vector<std::string> alone{table[0]};
        for (std::size_t row = 1; row < table.size(); ++row)
            alone.push_back(table[row].rfind(site + ",", 0) == 0 ? table[row] : "# another site");
        write("alone.csv", alone);
        std::vector<std::string> alone_args = common;
        for (const char* a : {"-f", "--json", "alone.json", "--faults", "alone_faults.csv", "alone.csv"})
            alone_args.push_back(a);
        const Outcome a = run(alone_args);
        ASSERT_EQ(a.status, 0) << a.err;

        EXPECT_TRUE(contents(folder / ("sites_" + file + ".cdm")) == contents(folder / "alone.cdm"));
        EXPECT_EQ(contents(folder / "fa" / ("sites_" + file + ".csv")), contents(folder / "alone_faults.csv"));
        const json by_site = json::parse(contents(folder / "js" / ("sites_" + file + ".json")));
        const json own = json::parse(contents(folder / "alone.json"));
        EXPECT_EQ(by_site["data_file"], "sites.csv");
        EXPECT_EQ(by_site["site"], site);
        EXPECT_EQ(by_site["result_file"], "sites_" + file + ".cdm");
        EXPECT_EQ(answer_only(by_site), answer_only(own));
        // The text report of the site, headed by its name.
        EXPECT_NE(r.out.find("sites.csv, site " + site + ": " + std::to_string(own["data_count"].get<int>()) +
                             " data, weight function 2 (linear), results in sites_" + file + ".cdm\n"),
                  std::string::npos)
            << r.out;

        const json& row = summary["sites"][s];
        EXPECT_EQ(row["data_file"], "sites.csv");
        EXPECT_EQ(row["site"], site);
        EXPECT_EQ(row["data_count"], own["data_count"]);
        for (const char* axis : {"sigma1", "sigma2", "sigma3"})
            EXPECT_EQ(row[axis], own["best"][axis]) << axis;
        EXPECT_EQ(row["phi"], own["best"]["phi"]);
        for (const char* key : {"r_prime", "regime", "shmax", "quality", "not_explained"})
            EXPECT_EQ(row[key], own[key]) << key;
        EXPECT_EQ(row["shmax_interval"], own["confidence"]["shmax"]);
        const std::string quality = own["quality"].is_null() ? "" : own["quality"].get<std::string>();
        const std::string csv_row = summary_csv[s + 1];
        EXPECT_EQ(csv_row.rfind("sites.csv," + site + "," + std::to_string(own["data_count"].get<int>()) + ",", 0), 0u)
            << csv_row;
        const std::string regime = own["regime"].get<std::string>();
        EXPECT_NE(csv_row.find(std::string(",").append(regime).append(",")), std::string::npos) << csv_row;
        EXPECT_NE(csv_row.find("," + quality + "," + std::to_string(own["not_explained"].size()) + ","),
                  std::string::npos)
            << csv_row;
    }
    const json& tiny = summary["sites"][3];
    EXPECT_EQ(tiny["site"], "Tiny");
    EXPECT_EQ(tiny["data_count"], 3);
    EXPECT_TRUE(tiny["quality"].is_null());
    EXPECT_EQ(tiny["note"], "only 3 data: a stress state needs at least 4, as the reduced tensor has four unknowns; "
                            "no answer");
    EXPECT_EQ(summary_csv[4], "sites.csv,Tiny,3,,,,,,,,,,,,,,,\"only 3 data: a stress state needs at least 4, as "
                              "the reduced tensor has four unknowns; no answer\"");

    // The printed table: a row a site, in the order of their first datum.
    const std::size_t table_at = r.out.find("Sites of sites.csv (4 sites):\n  site ");
    ASSERT_NE(table_at, std::string::npos) << r.out;
    const std::vector<std::string> printed = lines_of(r.out.substr(table_at));
    ASSERT_EQ(printed.size(), 6u) << r.out;
    EXPECT_EQ(printed[2].rfind("  North 1 ", 0), 0u) << printed[2];
    EXPECT_EQ(printed[3].rfind("  South/2 ", 0), 0u) << printed[3];
    EXPECT_EQ(printed[4].rfind("  \xc3\x89lan    ", 0), 0u) << printed[4];
    EXPECT_EQ(printed[5].rfind("  Tiny        3  only 3 data: ", 0), 0u) << printed[5];
}

// What --by-site cannot do is one line: a datum without a site, two sites
// of one file name, an output in place, a file where a folder is meant;
// nothing is written for the data file.
// The published spreadsheet of four sites, read site by site, gives a
// summary row a site, in the order of their first rows, and the same rows
// as its first sheet exported as CSV (the export beside it, its first
// section).
TEST_F(TarselBySite, TheCreteSheetSiteBySite)
{
    fs::copy_file(TARSEL_SOURCES_DATA "/structr_inst_angelier_data.xlsx", folder / "crete.xlsx");
    std::vector<std::string> sheet;
    bool first = false;
    for (const std::string& line : lines_of(contents(TARSEL_SOURCES_DATA "/structr_inst_angelier_data_sheets.txt"))) {
        if (line.rfind("### sheet", 0) == 0) {
            if (first)
                break;
            first = true;
            continue;
        }
        sheet.push_back(line);
    }
    write("crete.csv", sheet);
    const Outcome x = run({"--by-site", "-q", "--summary", "x.csv", "crete.xlsx"});
    ASSERT_EQ(x.status, 0) << x.err;
    const Outcome c = run({"--by-site", "-q", "-f", "--format", "csv", "--summary", "c.csv", "crete.csv"});
    ASSERT_EQ(c.status, 0) << c.err;
    const std::vector<std::string> from_sheet = lines_of(contents(folder / "x.csv")),
                                   from_csv = lines_of(contents(folder / "c.csv"));
    ASSERT_EQ(from_sheet.size(), 5u); // the header and a row a site
    ASSERT_EQ(from_csv.size(), from_sheet.size());
    const char* const sites[] = {"AVB", "TYM", "MD1", "KAM"};
    for (std::size_t k = 1; k < from_sheet.size(); ++k) {
        SCOPED_TRACE(sites[k - 1]);
        // data_file,site,...: the same row but for the file's name.
        const std::string row = from_sheet[k].substr(from_sheet[k].find(',') + 1);
        EXPECT_EQ(row.substr(0, row.find(',')), sites[k - 1]);
        EXPECT_EQ(row, from_csv[k].substr(from_csv[k].find(',') + 1));
    }
}

TEST_F(TarselBySite, Refusals)
{
    write("nosite.csv", {"dd,dip,rake", "137,61,85", "120,40,90"});
    write("blank.csv", {"site,dd,dip,rake", "A,137,61,85", ",120,40,90"});
    write("clash.csv", {"site,dd,dip,rake", "A 1,137,61,85", "A/1,120,40,90"});
    std::ofstream(folder / "a_file") << "a file";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"nosite.csv"},
         1,
         "Tarsel: nosite.csv:2: the datum has no site; --by-site inverts each site apart and needs one for every "
         "datum\n"},
        {{"blank.csv"},
         1,
         "Tarsel: blank.csv:3: the datum has no site; --by-site inverts each site apart and needs one for every "
         "datum\n"},
        {{"clash.csv"},
         1,
         "Tarsel: clash.csv: the sites \"A 1\" and \"A/1\" would both be named A_1 in the outputs' names; rename "
         "one\n"},
        {{"--json", "a_file", "blank.csv"},
         2,
         "Tarsel: --json a_file is a file: with --by-site, --json names the folder of their files\n"},
        {{"--summary", "a_file", "blank.csv"}, 1, "Tarsel: a_file exists; --force replaces it\n"},
        {{"--summary", "s.csv", "--summary-json", "s.csv", "blank.csv"},
         2,
         "Tarsel: s.csv would be written twice (--summary and --summary-json name one file)\n"},
        {{"-o", "x.cdm", "blank.csv"},
         2,
         "Tarsel: --output names the result file of one data set; --by-site writes one for each site (Tarsel "
         "--help tells more)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const std::vector<std::string> before = names();
        std::vector<std::string> args{"--by-site", "--format", "csv", "--bootstrap", "0", "--convert", "conv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        fs::remove_all(folder / "conv"); // made before the data are read
        EXPECT_EQ(names(), before);
    }

    // A site's output in place: the data file's sites are checked before
    // any is inverted.
    std::vector<std::string> rows{"site,dd,dip,rake"};
    for (const char* site : {"A", "B"})
        for (const char* values : {"137,61,85", "120,40,90", "200,75,10", "300,55,-30"})
            rows.push_back(std::string(site) + "," + values);
    write("two.csv", rows);
    std::ofstream(folder / "two_B.cdm") << "old";
    const std::vector<std::string> before = names();
    const Outcome r = run({"--by-site", "--format", "csv", "--bootstrap", "0", "two.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Tarsel: two.csv: two_B.cdm exists; --force replaces it\n");
    EXPECT_EQ(names(), before);
    EXPECT_EQ(contents(folder / "two_B.cdm"), "old");
    const Outcome forced = run({"--by-site", "-f", "-q", "--format", "csv", "--bootstrap", "0", "two.csv"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(contents(folder / "two_B.cdm"), "old");
    EXPECT_TRUE(fs::exists(folder / "two_A.cdm"));
}

// The per-datum CSV joins back to the data: after today's columns each
// datum's site, its remark and its values as its notation wrote them,
// numbers to two places, never -0; today's columns never show -0 either.
// The JSON records the program and every option of the run.
TEST_F(TarselBySite, ReportsJoinBackToTheData)
{
    write("rake.txt", {"047 61 -95 A-12", "120 40 90 B, north", "200 75 -0", "300 55 -30.25"});
    const Outcome r = run({"-q", "--format", "rhr-rake", "--declination", "2.5", "--bootstrap", "0", "--faults",
                           "rake.csv", "--json", "rake.json", "rake.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> csv = lines_of(contents(folder / "rake.csv"));
    ASSERT_EQ(csv.size(), 5u);
    const std::string today = "line,dip_direction,dip,slip_azimuth,slip_plunge,sense,misfit,weight,normal_stress,"
                              "shear_stress,explained,no_shear,p_trend,p_plunge,t_trend,t_plunge,b_trend,b_plunge";
    EXPECT_EQ(csv[0], today + ",site,remark,read_strike,read_dip,read_rake");
    const std::string ends[] = {",,A-12,47.00,61.00,-95.00", ",,\"B, north\",120.00,40.00,90.00",
                                ",,,200.00,75.00,0.00", ",,,300.00,55.00,-30.25"};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(csv[k + 1].size() >= ends[k].size() &&
                      csv[k + 1].compare(csv[k + 1].size() - ends[k].size(), ends[k].size(), ends[k]) == 0,
                  true)
            << csv[k + 1];
        EXPECT_EQ(csv[k + 1].find("-0,"), std::string::npos) << csv[k + 1];
        EXPECT_EQ(csv[k + 1].find(",-0.00"), std::string::npos) << csv[k + 1];
    }

    const json j = json::parse(contents(folder / "rake.json"));
    EXPECT_EQ(j["program"], (json{{"name", "Tarsel"}, {"version", "1.0"}}));
    const json& o = j["options"];
    EXPECT_EQ(o["notation"], "rhr-rake");
    EXPECT_EQ(o["declination"], 2.5);
    EXPECT_EQ(o["weight"], 2);
    EXPECT_EQ(o["bootstrap"], 0);
    EXPECT_EQ(o["seed"], 1);
    EXPECT_EQ(o["confidence"], 95.0);
    EXPECT_EQ(o["misfit_limit"], 30.0);
    EXPECT_EQ(o["faults"], "rake.csv");
    EXPECT_EQ(o["json"], "rake.json");
    EXPECT_TRUE(o["output"].is_null());
    EXPECT_EQ(o["quiet"], true);
    EXPECT_EQ(o["by_site"], false);

    // The data file's own notation: its five values as written, and a
    // slip plunge written -0 is 0 in today's column.
    std::ofstream(folder / "own.fdt") << "137 61 117 -0 n first\n128 59 146.9 57.6 N\n2 80 287.5 56.6 N\n"
                                         "324 68 294.4 65.1 N\n";
    const Outcome own = run({"-q", "--bootstrap", "0", "--faults", "own.csv", "own.fdt"});
    ASSERT_EQ(own.status, 0) << own.err;
    const std::vector<std::string> own_csv = lines_of(contents(folder / "own.csv"));
    ASSERT_EQ(own_csv.size(), 5u);
    EXPECT_EQ(own_csv[0],
              today + ",site,remark,read_dip_direction,read_dip,read_slip_azimuth,read_slip_plunge,read_sense");
    EXPECT_EQ(own_csv[1].rfind("1,137.00,61.00,117.00,0.00,N,", 0), 0u) << own_csv[1];
    const std::string first_end = ",,first,137.00,61.00,117.00,0.00,n";
    EXPECT_EQ(own_csv[1].substr(own_csv[1].size() - first_end.size()), first_end);
}

} // namespace
