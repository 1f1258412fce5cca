// Published field data read as they were published (tests/notations/sources),
// with the command line's options alone: the same answer as their
// conversions to the data file's layout (examples/), or the same data as
// a conversion made apart.
#include "command_line/command_line_run.h"
#include "notations/notations.h"
#include "report_axes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string sources = TARSEL_SOURCES_DATA;
const std::string examples = TARSEL_EXAMPLES;

class FieldSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tarsel-sources-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    struct Run {
        int status = 0;
        std::string err;
        nlohmann::json json;
    };

    // The run of the command line on one data file, as c asks besides.
    Run run(tarsel::CommandLine c, const std::string& data) const
    {
        c.data_files = {data};
        c.bootstrap = 0;
        c.quiet = true;
        c.force = true;
        c.json = (folder / "answer.json").string();
        c.output = (folder / "result.cdm").string();
        fs::remove(c.json);
        std::ostringstream out, err;
        Run r;
        r.status = tarsel::run_command_line(c, out, err, false);
        r.err = err.str();
        if (fs::exists(c.json)) {
            std::ifstream in(c.json);
            r.json = nlohmann::json::parse(in);
        }
        return r;
    }

    // The same best grid state (its fitness differs by the conversion's
    // rounding), the refined axes within some degrees.
    static void same_answer(const nlohmann::json& j, const nlohmann::json& reference, double within)
    {
        nlohmann::json grid = j["best_grid"], reference_grid = reference["best_grid"];
        grid.erase("fitness");
        reference_grid.erase("fitness");
        EXPECT_EQ(grid, reference_grid);
        for (const char* axis : {"sigma1", "sigma2", "sigma3"})
            EXPECT_LE(report_axes::axis_angle(j["best"][axis], reference["best"][axis]), within) << axis;
    }

    fs::path folder;
};

// apsg's "mele": its own column names, the sense as +1 and -1.
TEST_F(FieldSources, MeleReadsWithItsColumnsNamed)
{
    tarsel::CommandLine c;
    c.format = "csv";
    c.columns = {"dip_direction", "dip", "trend", "plunge", "sense"};
    const Run r = run(c, sources + "/apsg_docs_notebooks_mele.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.json["data_count"], 94);
    const Run converted = run(tarsel::CommandLine{}, examples + "/MELE_apsg.fdt");
    ASSERT_EQ(converted.status, 0) << converted.err;
    same_answer(r.json, converted.json, 0.5);
}

// structr's simongomez.csv: row names, an id, the dip side's letter in a
// column named Dip_direction, three rows without a sense. Those rows are
// errors naming their line, or left out with a warning each.
TEST_F(FieldSources, SimongomezReadsWithItsIncompleteRowsLeftOut)
{
    tarsel::CommandLine c;
    c.format = "csv";
    c.columns = {"-", "id", "strike", "dip", "dip_side", "pitch", "pitch_from", "sense"};
    const std::string data = sources + "/structr_inst_simongomez.csv";
    const Run refused = run(c, data);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Tarsel: " + data + ":28: the sense is missing (an empty field)\n");
    c.skip_incomplete = true;
    const Run r = run(c, data);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.json["data_count"], 77);
    for (const char* line : {":28: warning: the sense is missing", ":44: warning: the sense is missing",
                             ":80: warning: the sense is missing"})
        EXPECT_NE(r.err.find(data + line), std::string::npos) << line;
    const Run converted = run(tarsel::CommandLine{}, examples + "/SIMONGOMEZ_structr.fdt");
    ASSERT_EQ(converted.status, 0) << converted.err;
    same_answer(r.json, converted.json, 0.5);
}

// structr's spreadsheet, read directly: its AVB rows give the converted
// AVB file's answer (the sheet's TYM differs from the paper in a pitch).
TEST_F(FieldSources, TheSpreadsheetsSiteGivesItsAnswer)
{
    tarsel::notations::ReadOptions o;
    o.notation = tarsel::notations::Notation::csv;
    const tarsel::notations::DataSet read =
        tarsel::notations::read_notation_file(sources + "/structr_inst_angelier_data.xlsx", o);
    std::vector<tarsel::notations::Datum> avb;
    for (const tarsel::notations::Datum& d : read.data)
        if (d.site == "AVB")
            avb.push_back(d);
    ASSERT_EQ(avb.size(), 33u);
    const std::string data = (folder / "avb.fdt").string();
    std::ofstream(data) << tarsel::notations::fdt_text(avb);
    tarsel::CommandLine c;
    c.format = "dipdir";
    const Run r = run(c, data);
    ASSERT_EQ(r.status, 0) << r.err;
    const Run converted = run(tarsel::CommandLine{}, examples + "/AVB_angelier1990.fdt");
    ASSERT_EQ(converted.status, 0) << converted.err;
    for (const char* axis : {"sigma1", "sigma2", "sigma3"})
        EXPECT_LE(report_axes::axis_angle(r.json["best"][axis], converted.json["best"][axis]), 1.0) << axis;

    // The command line reads it as a table from its name alone.
    const Run whole = run(tarsel::CommandLine{}, sources + "/structr_inst_angelier_data.xlsx");
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.json["data_count"], 141);
}

// mplstereonet's Crete table: blanks and tabs, the letters joined to the
// dip and the pitch, a lineation azimuth where a pitch has no letter, no
// sense column: the data of its conversion made apart
// (convert_crete_table.py) within 0.01 degree.
TEST_F(FieldSources, TheCreteTableReadsWithOneSenseForAll)
{
    tarsel::notations::ReadOptions o;
    o.notation = tarsel::notations::Notation::csv;
    o.columns = {"strike", "dip", "pitch"};
    o.sense = 'N';
    const std::vector<tarsel::notations::Datum> table =
        tarsel::notations::read_notation_file(sources + "/mplstereonet_examples_angelier_data.txt", o).data;
    const std::vector<tarsel::notations::Datum> converted = tarsel::notations::read_notation_file(
        sources + "/crete_table_converted.fdt", tarsel::notations::Notation::dipdir);
    ASSERT_EQ(table.size(), 38u);
    ASSERT_EQ(table.size(), converted.size());
    for (std::size_t k = 0; k < table.size(); ++k) {
        SCOPED_TRACE(table[k].line);
        EXPECT_NEAR(std::remainder(table[k].dip_direction - converted[k].dip_direction, 360.0), 0.0, 0.01);
        EXPECT_NEAR(table[k].dip, converted[k].dip, 0.01);
        EXPECT_NEAR(std::remainder(table[k].slip_azimuth - converted[k].slip_azimuth, 360.0), 0.0, 0.01);
        EXPECT_NEAR(table[k].slip_plunge, converted[k].slip_plunge, 0.01);
        EXPECT_EQ(table[k].sense, 'N');
    }
    tarsel::CommandLine c;
    c.format = "csv";
    c.columns = o.columns;
    c.sense = 'N';
    const Run r = run(c, sources + "/mplstereonet_examples_angelier_data.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.json["data_count"], 38);
}

// A dextral datum along the strike, read by the data file's own reader,
// is warned of by its line; read with --format, it is read exactly, and
// not warned of.
TEST_F(FieldSources, AlongStrikeDataOfTheDataFilesReaderAreWarnedOf)
{
    const std::string data = (folder / "along.fdt").string();
    std::ofstream(data) << "137 61 117 59.5 N\n128 59 146.9 57.6 N\n315 65 357.2 57.8 N\n"
                           "30.12 70 300.12 0 D\n";
    const Run own = run(tarsel::CommandLine{}, data);
    EXPECT_NE(own.err.find(data + ":4: warning: the lineation lies along the strike"), std::string::npos) << own.err;
    tarsel::CommandLine c;
    c.format = "dipdir";
    const Run read = run(c, data);
    EXPECT_EQ(read.err.find("lies along the strike"), std::string::npos) << read.err;
}

} // namespace
