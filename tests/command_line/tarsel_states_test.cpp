// The real Tarsel program with --states on a small mixture of two known
// states: the JSON's states and each datum's state, the CSV's columns, the
// figures made, the two-state check's line of the one-state report, and
// the states site by site.
#include "testing/known_states.h"
#include "testing/several_states.h"
#include "testing/synthetic_data.h"

#include "program_runs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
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
using nlohmann::json;
using namespace tarsel::answer;
using namespace tarsel::answer::testing;

// 42 data of normal faulting with sigma3 east-west, 28 of strike-slip
// with sigma1 east-west, 5 degrees of noise: two states however they are
// counted.
std::string mixture_text()
{
    const Mixture m = two_state_mixtures()[1];
    return several_states_text({m.first, m.second}, {42, 28}, 5.0, 11);
}

class TarselStates : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tarsel-states-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "mix.fdt") << mixture_text();
        SyntheticData one;
        one.count = 60;
        one.seed = 23;
        one.noise = 10.0;
        std::ofstream(folder / "one.fdt") << synthetic_data_text(random_state(23), one);
    }
    void TearDown() override { fs::remove_all(folder); }

    Outcome run(const std::vector<std::string>& args) const { return run_program(folder, TARSEL_EXECUTABLE, args); }

    json json_of(const std::string& name) const { return json::parse(contents(folder / name)); }

    fs::path folder;
};

// Two states asked for: each state an answer with its number, its lines
// and its kinematics, the most data first; each datum's state and
// membership agreeing with the states' lines; the CSV's today's columns
// untouched, the two new ones after them.
TEST_F(TarselStates, TwoStatesInTheJsonAndTheCsv)
{
    const Outcome plain = run({"-q", "--bootstrap", "100", "--json", "plain.json", "--faults", "plain.csv", "mix.fdt"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Outcome r =
        run({"-q", "-f", "--bootstrap", "100", "--states", "2", "--json", "r.json", "--faults", "r.csv", "mix.fdt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const json j = json_of("r.json"), without = json_of("plain.json");
    EXPECT_FALSE(without.contains("states"));
    EXPECT_FALSE(without["options"].contains("states"));
    EXPECT_EQ(j["options"]["states"], 2);
    // Today's answer of all the data stays as it was.
    for (const char* key : {"best_grid", "best", "confidence", "quality", "not_explained", "kinematics"})
        EXPECT_EQ(j[key], without[key]) << key;
    ASSERT_EQ(j["states"].size(), 2u);
    EXPECT_TRUE(j["state_tests"].empty()); // asked for: no test
    std::set<std::int64_t> seen;
    for (std::size_t k = 0; k < 2; ++k) {
        const json& s = j["states"][k];
        EXPECT_EQ(s["state"], k + 1);
        EXPECT_EQ(s["data_count"], s["lines"].size());
        for (const char* key : {"best", "regime", "shmax", "confidence", "quality", "not_explained"})
            EXPECT_TRUE(s.contains(key)) << key;
        EXPECT_TRUE(s["kinematics"].contains("right_dihedra"));
        for (const json& line : s["lines"]) {
            EXPECT_TRUE(seen.insert(line.get<std::int64_t>()).second) << "line " << line << " in two states";
        }
    }
    EXPECT_GE(j["states"][0]["data_count"], j["states"][1]["data_count"]);
    ASSERT_EQ(j["data"].size(), 70u);
    std::size_t counts[3] = {};
    for (std::size_t i = 0; i < 70; ++i) {
        const json& d = j["data"][i];
        EXPECT_EQ(d["line"], i + 1);
        ASSERT_GE(d["state"].get<int>(), 0);
        ASSERT_LE(d["state"].get<int>(), 2);
        ++counts[d["state"].get<int>()];
        const double m = d["membership"];
        EXPECT_TRUE(m >= 0.0 && m <= 1.0) << m;
    }
    EXPECT_EQ(counts[1], j["states"][0]["data_count"]);
    EXPECT_EQ(counts[2], j["states"][1]["data_count"]);
    EXPECT_EQ(counts[0], j["states_not_explained"].size());
    // The two phases, not a split of one: most data with their own phase.
    int own = 0;
    for (std::size_t i = 0; i < 70; ++i)
        own += j["data"][i]["state"] == (i < 42 ? 1 : 2);
    EXPECT_GE(own, 60);

    const std::vector<std::string> csv = lines_of(contents(folder / "r.csv")),
                                   today = lines_of(contents(folder / "plain.csv"));
    ASSERT_EQ(csv.size(), 71u);
    ASSERT_EQ(today.size(), 71u);
    EXPECT_EQ(csv[0], today[0] + ",state,membership");
    for (std::size_t i = 1; i < csv.size(); ++i) {
        const json& d = j["data"][i - 1];
        char membership[16];
        std::snprintf(membership, sizeof membership, "%.3f", d["membership"].get<double>());
        EXPECT_EQ(csv[i], today[i] + "," + std::to_string(d["state"].get<int>()) + "," + membership);
    }
}

// auto: the data choose two, a second state kept and a third not, the text
// says so and gives each state's report; the figures of the whole data,
// the states' net and each state's six are made.
TEST_F(TarselStates, AutoChoosesTwoAndDrawsEachState)
{
    const Outcome r = run({"--bootstrap", "100", "--states", "auto", "--json", "r.json", "--plots", "figs", "mix.fdt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json_of("r.json");
    EXPECT_EQ(j["options"]["states"], "auto");
    ASSERT_EQ(j["states"].size(), 2u);
    ASSERT_EQ(j["state_tests"].size(), 2u);
    EXPECT_TRUE(j["state_tests"][0]["passed"]);
    EXPECT_FALSE(j["state_tests"][1]["passed"]);
    EXPECT_EQ(r.out.rfind("Stress states: 2, chosen by the data: a second state gains ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("kept; a third state "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nData no state explains: "), std::string::npos);
    for (const char* state : {"\nState 1 of 2 (", "\nState 2 of 2 ("})
        EXPECT_NE(r.out.find(state), std::string::npos) << state;
    // The check belongs to the one-state report alone.
    EXPECT_EQ(r.out.find("Two states explain"), std::string::npos);

    std::set<std::string> written, expected;
    for (const auto& e : fs::directory_iterator(folder / "figs"))
        written.insert(e.path().filename().string());
    expected.insert("mix_states.png");
    for (const std::string stem : {"mix", "mix_state1", "mix_state2"})
        for (const char* figure : {"_net", "_poles", "_mohr", "_misfit", "_pt", "_dihedra"})
            expected.insert(stem + figure + ".png");
    EXPECT_EQ(written, expected);
    EXPECT_EQ(contents(folder / "figs" / "mix_states.png").rfind("\x89PNG", 0), 0u);
    // A state's figures are of its own data: not the whole data's.
    EXPECT_NE(contents(folder / "figs" / "mix_state1_net.png"), contents(folder / "figs" / "mix_net.png"));

    // One state asked for is today's answer, in the text as in the JSON.
    const Outcome today = run({"--bootstrap", "100", "one.fdt"});
    const Outcome one = run({"-f", "--bootstrap", "100", "--states", "1", "one.fdt"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "Stress states: 1, as asked for\n" + today.out);
}

// Without --states the one-state report of the mixture says in one line
// that two states explain it better and how to see them; data of one state
// get no such line, and their report is the same without it.
TEST_F(TarselStates, TheTwoStateCheckLine)
{
    const Outcome mixed = run({"--bootstrap", "100", "mix.fdt"});
    ASSERT_EQ(mixed.status, 0) << mixed.err;
    const std::vector<std::string> lines = lines_of(mixed.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("Two states explain these data better than one: a second state explains ", 0), 0u)
        << mixed.out;
    EXPECT_NE(lines.back().find("(Tarsel --states auto separates them)"), std::string::npos);
    EXPECT_EQ(std::count(mixed.out.begin(), mixed.out.end(), '\n'), std::ptrdiff_t(lines.size()));

    const Outcome one = run({"--bootstrap", "100", "one.fdt"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out.find("Two states"), std::string::npos) << one.out;
    EXPECT_EQ(one.out.find("--states"), std::string::npos);
}

// Counts out of range are refused before anything is read or written.
TEST_F(TarselStates, CountsOutOfRangeAreRefused)
{
    for (const char* word : {"0", "6", "x"}) {
        const Outcome r = run({"--states", word, "--json", "r.json", "mix.fdt"});
        EXPECT_EQ(r.status, 2) << word;
        EXPECT_EQ(r.err, std::string("Tarsel: --states: '") + word +
                             "' is not auto or a whole number from 1 to 5 (Tarsel --help tells more)\n");
        EXPECT_FALSE(fs::exists(folder / "mix.cdm"));
        EXPECT_FALSE(fs::exists(folder / "r.json"));
    }
    // A count the data cannot hold: the result file of all the data stays,
    // one line says why, no report is written, and the run failed.
    std::ofstream(folder / "few.fdt") << "137 61 117 59.5 N\n128 59 146.9 57.6 N\n315 65 357.2 57.8 N\n"
                                         "10 50 20 40 R\n200 30 180 25 N\n";
    const Outcome r = run({"--states", "2", "--json", "few.json", "few.fdt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Tarsel: few.fdt: --states 2: 2 states cannot each explain 4 data or more\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::exists(folder / "few.cdm"));
    EXPECT_FALSE(fs::exists(folder / "few.json"));
}

// Site by site, each site separated apart: the summary's row per site
// tells how many states, in the table, the CSV and the JSON.
TEST_F(TarselStates, EachSiteSeparatedApart)
{
    std::ofstream table(folder / "sites.csv");
    table << "dip_direction,dip,slip_azimuth,slip_plunge,sense,site\n";
    for (const auto& [file, site] : {std::pair{"mix.fdt", "M"}, {"one.fdt", "O"}})
        for (std::string line : lines_of(contents(folder / file))) {
            std::replace(line.begin(), line.end(), ' ', ',');
            table << line << "," << site << "\n";
        }
    table.close();
    const Outcome r = run({"--format", "csv", "--by-site", "--bootstrap", "100", "--states", "auto", "--summary",
                           "s.csv", "--summary-json", "s.json", "sites.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> csv = lines_of(contents(folder / "s.csv"));
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_EQ(csv[0].substr(csv[0].size() - 12), ",note,states");
    EXPECT_EQ(csv[1].rfind("sites.csv,M,70,", 0), 0u);
    EXPECT_EQ(csv[1].back(), '2');
    EXPECT_EQ(csv[2].rfind("sites.csv,O,60,", 0), 0u);
    EXPECT_EQ(csv[2].back(), '1');
    const json s = json_of("s.json");
    EXPECT_EQ(s["sites"][0]["states"], 2);
    EXPECT_EQ(s["sites"][1]["states"], 1);
    const std::size_t table_at = r.out.find("Sites of sites.csv (2 sites):\n");
    ASSERT_NE(table_at, std::string::npos) << r.out;
    const std::vector<std::string> rows = lines_of(r.out.substr(table_at));
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[1].substr(rows[1].size() - 6), "states");
    EXPECT_EQ(rows[2].back(), '2');
    EXPECT_EQ(rows[3].back(), '1');
}

} // namespace
