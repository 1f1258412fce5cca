// The workbench's work without its window: the notation guessed and the
// preview, and a run saved against the command line's outputs for the same
// data and options (the CDM bytes, the JSON but for its file names, the CSV,
// the figures) and against TarselIP --batch for the pictures.
#include "workbench_run.h"

#include "common/atomic_file.h"
#include "common/stop.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarsel::ip {
namespace {

namespace fs = std::filesystem;
using test::read_bytes;
using test::ScratchFolder;
using test::write_text_file;

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

// The JSON without the names of the files, which differ by where each run
// put them.
nlohmann::json without_names(const std::string& text)
{
    nlohmann::json j = nlohmann::json::parse(text);
    for (const char* key : {"data_file", "result_file", "program", "options"})
        j.erase(key);
    return j;
}

struct NotationCase {
    const char* name;
    const char* file;
    const char* text;
    const char* guessed;
};

TEST(WorkbenchNotation, IsGuessedFromTheExtensionAndTheFirstLine)
{
    const NotationCase cases[] = {
        {"the data file's own", "a.fdt", "# field 3\n\n137 61 117 59.5 N\n", "own"},
        {"a table by its extension", "a.csv", "137;61;117;59,5;N\n", "csv"},
        {"a header row", "a.txt", "dip_direction dip trend plunge sense\n137 61 117 59.5 normal\n", "csv"},
        {"quadrant bearings", "a.txt", "N47E 61S 80E N\n", "strike-quadrant-pitch"},
        {"dips with their side", "a.txt", "047 61SE 80 E N\n", "strike-quadrant-pitch"},
        {"a rake", "a.txt", "47 61 -80\n38 59 -100 site 2\n", "rhr-rake"},
        {"an empty file", "a.txt", "", "own"},
    };
    for (const NotationCase& c : cases) {
        ScratchFolder folder;
        write_text_file(folder / c.file, c.text);
        EXPECT_EQ(guess_notation(folder / c.file).name, c.guessed) << c.name;
    }
    EXPECT_EQ(guess_notation("/no/such/folder/a.fdt").name, "own");
}

TEST(WorkbenchPreview, ReadsEachLineAsItsNotationDoesAndTellsWarningsAndErrorsByLine)
{
    ScratchFolder folder;
    write_text_file(folder / "f.csv", "dip_direction;dip;trend;plunge;sense\n137;61;117;59,5;normal\n"
                                      "128;59;146.9;57.6;N\n"
                                      "10;95;0;0;N\n"
                                      "90;60;270;30;N\n");
    const std::vector<PreviewLine> lines = preview_lines(folder / "f.csv", *notation_choice("csv"), 0.0);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].reading, "the header row");
    EXPECT_EQ(lines[1].line, 2);
    EXPECT_EQ(lines[1].reading, "dip direction 137, dip 61, slip 117/59.5, sense N");
    EXPECT_FALSE(lines[1].failed);
    EXPECT_TRUE(lines[3].failed);
    EXPECT_NE(lines[3].reading.find("f.csv:4:"), std::string::npos) << lines[3].reading;
    ASSERT_EQ(lines[4].warnings.size(), 1u);
    EXPECT_NE(lines[4].warnings[0].find("off its plane"), std::string::npos) << lines[4].warnings[0];

    // The same file read as the data file's own: every line an error.
    const std::vector<PreviewLine> own = preview_lines(folder / "f.csv", *notation_choice("own"), 0.0, 2);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_TRUE(own[0].failed);
    EXPECT_NE(own[0].reading.find("f.csv:1: datum"), std::string::npos) << own[0].reading;
}

TEST(WorkbenchData, AFileThatCannotBeReadIsOneLineNamingItsLine)
{
    ScratchFolder folder;
    write_text_file(folder / "bad.fdt", "137 61 117 59.5 N\n128 59 146.9 57.6 X\n");
    try {
        read_workbench_data(folder / "bad.fdt", *notation_choice("own"), 0.0);
        FAIL() << "the bad sense was read";
    } catch (...) {
        EXPECT_EQ(data_error_text("bad.fdt", std::current_exception()),
                  "bad.fdt:2: datum 2 has a sense other than N, R, D or S");
    }
}

struct Outputs {
    std::string cdm, json, csv;
    std::vector<std::vector<std::uint8_t>> figures;
};

Outputs outputs_in(const std::string& folder, const std::string& stem, const std::string& figure_stem)
{
    Outputs o{read_text(folder + "/" + stem + ".cdm"),
              read_text(folder + "/" + stem + ".json"),
              read_text(folder + "/" + stem + ".csv"),
              {}};
    for (plots::Figure f : plots::all_figures)
        o.figures.push_back(read_bytes(folder + "/" + figure_stem + plots::suffix_of(f) + ".png"));
    return o;
}

// The workbench's saved outputs against the command line's for the same
// data file and options.
void expect_same_as_command_line(const WorkbenchData& data, const std::vector<bool>& left_out,
                                 const std::string& cli_data_file, const std::string& cli_words)
{
    ScratchFolder folder;
    WorkbenchOptions options;
    options.weight_number = 3;
    options.resamples = 150;
    options.seed = 9;
    options.confidence = 90.0;
    options.misfit_limit = 25.0;
    const WorkbenchResult r = run_workbench(data, left_out, options, TARSEL_TEMPLATES_DIR, {}, nullptr);
    ASSERT_TRUE(r.answer);
    EXPECT_EQ(r.figures.size(), std::size(plots::all_figures));
    save_results({folder.path().string(), "wb", plots::Format::png}, r, TARSEL_TEMPLATES_DIR, Existing::keep);

    const std::string cli = folder / "cli";
    fs::create_directory(cli);
    ASSERT_EQ(run(std::string(TARSEL_EXECUTABLE) + " " + quoted(cli_data_file) + " -o " + quoted(cli + "/c.cdm") +
                  " --json " + quoted(cli + "/c.json") + " --faults " + quoted(cli + "/c.csv") + " --plots " +
                  quoted(cli) + " -w 3 --bootstrap 150 --seed 9 --confidence 90 --misfit-limit 25 " + cli_words),
              0);
    const std::string stem = fs::path(cli_data_file).stem().string();
    const Outputs theirs = outputs_in(cli, "c", stem);
    const std::string ours_folder = folder.path().string();
    const Outputs ours{read_text(ours_folder + "/wb.cdm"),
                       read_text(ours_folder + "/wb.json"),
                       read_text(ours_folder + "/wb.csv"),
                       {}};
    EXPECT_EQ(ours.cdm.size(), 59400u * 26u);
    EXPECT_TRUE(ours.cdm == theirs.cdm) << "the result files differ";
    EXPECT_EQ(without_names(ours.json), without_names(theirs.json));
    EXPECT_EQ(nlohmann::json::parse(ours.json)["result_file"], ours_folder + "/wb.cdm");
    EXPECT_EQ(ours.csv, theirs.csv);
    for (std::size_t i = 0; i < std::size(plots::all_figures); ++i) {
        const std::string suffix = plots::suffix_of(plots::all_figures[i]);
        // The figures are titled with the data file's name, the same in both.
        if (data.file == cli_data_file)
            EXPECT_TRUE(read_bytes(ours_folder + "/wb" + suffix + ".png") == theirs.figures[i]) << suffix;
        else
            EXPECT_FALSE(read_bytes(ours_folder + "/wb" + suffix + ".png").empty()) << suffix;
    }

    // The pictures as TarselIP --batch draws them from the saved result file.
    const std::string batch = folder / "batch";
    fs::create_directory(batch);
    fs::copy_file(ours_folder + "/wb.cdm", batch + "/wb.cdm");
    ASSERT_EQ(run(std::string(TARSEL_IP_EXECUTABLE) + " --batch " + quoted(batch + "/wb.cdm")), 0);
    for (const char* picture : {"_hue.bmp", "_sat.bmp", "_hsv.png"})
        EXPECT_TRUE(read_bytes(ours_folder + "/wb" + picture) == read_bytes(batch + "/wb" + picture)) << picture;
}

TEST(WorkbenchRun, SavesWhatTheCommandLineWritesForTheSameDataAndOptions)
{
    const WorkbenchData data = read_workbench_data(TARSEL_EXAMPLE_DATA, *notation_choice("own"), 0.0);
    ASSERT_EQ(data.read.data.size(), 38u);
    expect_same_as_command_line(data, {}, TARSEL_EXAMPLE_DATA, "");
}

TEST(WorkbenchRun, ADatumLeftOutIsInvertedAsAFileWithoutIt)
{
    // Line 19 is not explained; without it the answer changes. The command
    // line reads the same file with that line made a remark, in the
    // notation whose readers skip remarks, so every line keeps its number.
    ScratchFolder folder;
    std::istringstream lines(read_text(TARSEL_EXAMPLE_DATA));
    std::string line, without;
    for (int n = 1; std::getline(lines, line); ++n)
        without += (n == 19 ? "# " : "") + line + "\n";
    write_text_file(folder / "without.fdt", without);
    const WorkbenchData data = read_workbench_data(TARSEL_EXAMPLE_DATA, *notation_choice("dipdir"), 0.0);
    std::vector<bool> left_out(data.read.data.size(), false);
    left_out[18] = true;
    expect_same_as_command_line(data, left_out, folder / "without.fdt", "--format dipdir");
}

TEST(WorkbenchRun, RowsCarryTheAnswerOfTheDataInvertedAndMarkThoseLeftOut)
{
    const WorkbenchData data = read_workbench_data(TARSEL_EXAMPLE_DATA, *notation_choice("own"), 0.0);
    std::vector<bool> left_out(data.read.data.size(), false);
    left_out[0] = true;
    WorkbenchOptions options;
    options.resamples = 0;
    const WorkbenchResult r = run_workbench(data, left_out, options, TARSEL_TEMPLATES_DIR, {}, nullptr);
    const std::vector<DatumRow> rows = datum_rows(data, &r);
    ASSERT_EQ(rows.size(), 38u);
    EXPECT_TRUE(rows[0].left_out);
    EXPECT_FALSE(rows[0].fit);
    ASSERT_TRUE(rows[1].fit && rows[1].axes);
    EXPECT_EQ(rows[1].fit->datum.line, 2);
    EXPECT_EQ(rows[37].fit->datum.line, 38);
    EXPECT_TRUE(rows[18].fit->beyond_limit); // line 19, as the command line's report says
    EXPECT_TRUE(datum_pixel(plots::Figure::net, rows[1]));
    EXPECT_TRUE(datum_pixel(plots::Figure::mohr, rows[1]));
    EXPECT_FALSE(datum_pixel(plots::Figure::misfit, rows[1]));
    EXPECT_FALSE(datum_pixel(plots::Figure::net, rows[0]));
}

TEST(WorkbenchRun, TooFewDataGetTheirResultFileButNoAnswer)
{
    ScratchFolder folder;
    write_text_file(folder / "few.fdt", "137 61 117 59.5 N\n128 59 146.9 57.6 N\n2 80 287.5 56.6 N\n");
    const WorkbenchData data = read_workbench_data(folder / "few.fdt", *notation_choice("own"), 0.0);
    const WorkbenchResult r = run_workbench(data, {}, {}, TARSEL_TEMPLATES_DIR, {}, nullptr);
    EXPECT_FALSE(r.answer);
    EXPECT_NE(r.none.find("only 3 data"), std::string::npos) << r.none;
    const SavePlan plan{folder.path().string(), "few", plots::Format::svg};
    EXPECT_EQ(saved_files(plan, r).size(), 4u); // the result file and its three pictures
    save_results(plan, r, TARSEL_TEMPLATES_DIR, Existing::keep);
    EXPECT_EQ(read_text(folder / "few.cdm").size(), 59400u * 26u);
    EXPECT_FALSE(fs::exists(folder / "few.json"));
}

TEST(WorkbenchSave, ReplacesOnlyWhenAskedAndWritesEachFormat)
{
    ScratchFolder folder;
    const WorkbenchData data = read_workbench_data(TARSEL_EXAMPLE_DATA, *notation_choice("own"), 0.0);
    WorkbenchOptions options;
    options.resamples = 0;
    const WorkbenchResult r = run_workbench(data, {}, options, TARSEL_TEMPLATES_DIR, {}, nullptr);
    const SavePlan plan{folder.path().string(), "tym", plots::Format::svg};
    EXPECT_TRUE(existing_files(plan, r).empty());
    write_text_file(folder / "tym.json", "mine");
    EXPECT_EQ(existing_files(plan, r), std::vector<std::string>{folder / "tym.json"});
    // Kept: the files before it stay, the one in the way is untouched.
    EXPECT_THROW(save_results(plan, r, TARSEL_TEMPLATES_DIR, Existing::keep), TargetExists);
    EXPECT_EQ(read_text(folder / "tym.json"), "mine");
    save_results(plan, r, TARSEL_TEMPLATES_DIR, Existing::replace);
    EXPECT_NE(read_text(folder / "tym.json"), "mine");
    EXPECT_EQ(read_text(folder / "tym_net.svg").substr(0, 5), "<?xml");
    for (const std::string& f : saved_files(plan, r))
        EXPECT_TRUE(fs::is_regular_file(f)) << f;
    // No temporary file is left behind.
    for (const fs::directory_entry& e : fs::directory_iterator(folder.path()))
        EXPECT_NE(e.path().filename().string().rfind(".tarsel-", 0), 0u) << e.path();
}

TEST(WorkbenchRun, AStopAskedEndsTheRunWithNothingKept)
{
    const WorkbenchData data = read_workbench_data(TARSEL_EXAMPLE_DATA, *notation_choice("own"), 0.0);
    const std::atomic<bool> stop{true};
    std::vector<std::string> stages;
    RunProgress progress;
    progress.stage = [&](const std::string& s) { stages.push_back(s); };
    EXPECT_THROW(run_workbench(data, {}, {}, TARSEL_TEMPLATES_DIR, progress, &stop), Stopped);
    EXPECT_EQ(stages, std::vector<std::string>{"ranking the grid"});
    // Every datum left out: nothing to invert.
    EXPECT_THROW(run_workbench(data, std::vector<bool>(38, true), {}, TARSEL_TEMPLATES_DIR, {}, nullptr), Error);
    WorkbenchOptions wrong;
    wrong.confidence = 100.0;
    EXPECT_THROW(run_workbench(data, {}, wrong, TARSEL_TEMPLATES_DIR, {}, nullptr), Error);
}

} // namespace
} // namespace tarsel::ip
