// The workbench's work without its window: the notation guessed and the
// preview, and a run saved against the command line's outputs for the same
// data and options (the CDM bytes, the JSON but for its file names, the CSV,
// the figures, the report), with one state and with the data separated, and
// against TarselIP --batch for the pictures.
#include "workbench_run.h"

#include "answer/report.h"
#include "common/atomic_file.h"
#include "common/stop.h"
#include "plots/answer_plots.h"
#include "test_support.h"
#include "testing/known_states.h"
#include "testing/several_states.h"
#include "workbench_fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <vector>

namespace tarsel::ip {
namespace {

namespace fs = std::filesystem;
using test::lines_of;
using test::mixture_text;
using test::read_bytes;
using test::read_text;
using test::run;
using test::ScratchFolder;
using test::without_names;
using test::write_text_file;

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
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

// The bundled example run without resamples: enough for the files a save
// writes.
WorkbenchResult example_without_resamples()
{
    const WorkbenchData data = read_workbench_data(TARSEL_EXAMPLE_DATA, *notation_choice("own"), 0.0);
    WorkbenchOptions options;
    options.resamples = 0;
    return run_workbench(data, {}, options, TARSEL_TEMPLATES_DIR, {}, nullptr);
}

TEST(WorkbenchSave, ReplacesOnlyWhenAskedAndWritesEachFormat)
{
    ScratchFolder folder;
    const WorkbenchResult r = example_without_resamples();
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

// The last two fields of a CSV row.
std::string last_two(const std::string& row)
{
    const std::size_t second = row.rfind(','), first = row.rfind(',', second - 1);
    return row.substr(first + 1);
}

// The JSON without the names of files, the states' own too.
nlohmann::json without_any_names(const std::string& text)
{
    nlohmann::json j = without_names(text);
    if (j.contains("states"))
        for (nlohmann::json& state : j["states"])
            for (const char* key : {"data_file", "result_file"})
                state.erase(key);
    return j;
}

std::set<std::string> files_in(const std::string& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

struct StatesCase {
    int states;
    const char* words; // the command line's for the same count
    std::size_t state_count;
};

// The data separated in the workbench as Tarsel --states separates them
// (two asked for, and chosen by the data), and one state as Tarsel without
// --states: the same report, the same rows' states and memberships as the
// CSV's columns, the same JSON but for names, the same figure files by
// name and bytes.
TEST(WorkbenchStates, SeparatedAsTheCommandLineSeparatesThem)
{
    const StatesCase cases[] = {{2, "--states 2", 2}, {0, "--states auto", 2}, {1, "", 0}};
    for (const StatesCase& c : cases) {
        SCOPED_TRACE(c.words);
        ScratchFolder folder;
        const std::string data_file = folder / "mix.fdt";
        write_text_file(data_file, mixture_text());
        const WorkbenchData data = read_workbench_data(data_file, *notation_choice("own"), 0.0);
        WorkbenchOptions options;
        options.resamples = 100;
        options.states = c.states;
        const WorkbenchResult r = run_workbench(data, {}, options, TARSEL_TEMPLATES_DIR, {}, nullptr);
        ASSERT_TRUE(r.answer);
        EXPECT_EQ(r.states.has_value(), c.state_count > 0);
        EXPECT_EQ(r.state_figures.size(), c.state_count);
        const std::string saved = folder / "wb";
        fs::create_directory(saved);
        save_results({saved, "mix", plots::Format::png}, r, TARSEL_TEMPLATES_DIR, Existing::keep);

        const std::string cli = folder / "cli";
        fs::create_directory(cli);
        ASSERT_EQ(std::system((std::string(TARSEL_EXECUTABLE) + " " + quoted(data_file) + " --bootstrap 100 " +
                               c.words + " --json " + quoted(cli + "/c.json") + " --faults " + quoted(cli + "/c.csv") +
                               " --plots " + quoted(cli) + " >" + quoted(folder / "out.txt") + " 2>&1")
                                  .c_str()),
                  0);
        // The report names the result file beside the data, as Tarsel's.
        EXPECT_EQ(r.report, read_text(folder / "out.txt"));
        EXPECT_TRUE(read_text(saved + "/mix.cdm") == read_text(folder / "mix.cdm"));
        EXPECT_EQ(without_any_names(read_text(saved + "/mix.json")), without_any_names(read_text(cli + "/c.json")));
        EXPECT_EQ(read_text(saved + "/mix.csv"), read_text(cli + "/c.csv"));
        const nlohmann::json options_saved = nlohmann::json::parse(read_text(saved + "/mix.json"))["options"];
        if (c.states == 1)
            EXPECT_FALSE(options_saved.contains("states"));
        else
            EXPECT_EQ(options_saved["states"], nlohmann::json::parse(read_text(cli + "/c.json"))["options"]["states"]);

        // The rows' states and memberships are the CSV's last two columns.
        const std::vector<DatumRow> rows = datum_rows(data, &r);
        const std::vector<std::string> csv = lines_of(read_text(cli + "/c.csv"));
        ASSERT_EQ(csv.size(), rows.size() + 1);
        if (c.state_count > 0) {
            EXPECT_EQ(last_two(csv[0]), "state,membership");
            for (std::size_t i = 0; i < rows.size(); ++i) {
                ASSERT_TRUE(rows[i].state) << i;
                EXPECT_EQ(std::to_string(rows[i].state->state) + "," + answer::fixed(*rows[i].state->membership, 3),
                          last_two(csv[i + 1]))
                    << "line " << rows[i].datum.line;
                // Its fit in its own state is that state's answer's.
                EXPECT_EQ(rows[i].state_fit.has_value(), rows[i].state->state > 0);
                if (rows[i].state_fit) {
                    EXPECT_EQ(rows[i].state_fit->datum.line, rows[i].datum.line);
                }
            }
        } else {
            EXPECT_NE(last_two(csv[0]), "state,membership");
            EXPECT_FALSE(rows[0].state);
            // Two phases: the one-state report ends with the check's line.
            ASSERT_TRUE(r.check && r.check->two_better);
            EXPECT_NE(r.report.find("\nTwo states explain these data better than one: a second state explains "),
                      std::string::npos)
                << r.report;
        }

        // The figures by the names Tarsel gives them, byte for byte.
        std::set<std::string> figures = files_in(saved);
        for (const char* other : {"mix.cdm", "mix.json", "mix.csv", "mix_hue.bmp", "mix_sat.bmp", "mix_hsv.png"})
            EXPECT_EQ(figures.erase(other), 1u) << other;
        std::set<std::string> theirs = files_in(cli);
        theirs.erase("c.json");
        theirs.erase("c.csv");
        EXPECT_EQ(figures, theirs);
        EXPECT_EQ(figures.size(), 6 + (c.state_count ? 1 + 6 * c.state_count : 0));
        for (const std::string& f : figures)
            EXPECT_TRUE(read_bytes(saved + "/" + f) == read_bytes(cli + "/" + f)) << f;
        std::vector<std::string> named;
        for (const std::string& f : saved_files({saved, "mix", plots::Format::png}, r))
            named.push_back(fs::path(f).filename().string());
        EXPECT_EQ(std::set<std::string>(named.begin(), named.end()), files_in(saved));
    }
}

// A datum is ringed on the figures of its own state, at its place under
// that state's tensor on the Mohr diagram, and on no other state's.
TEST(WorkbenchStates, ADatumIsDrawnOnTheFiguresOfItsState)
{
    ScratchFolder folder;
    write_text_file(folder / "mix.fdt", mixture_text());
    const WorkbenchData data = read_workbench_data(folder / "mix.fdt", *notation_choice("own"), 0.0);
    WorkbenchOptions options;
    options.resamples = 0;
    options.states = 2;
    const WorkbenchResult r = run_workbench(data, {}, options, TARSEL_TEMPLATES_DIR, {}, nullptr);
    const std::vector<DatumRow> rows = datum_rows(data, &r);
    int seen[3] = {};
    for (const DatumRow& row : rows) {
        ASSERT_TRUE(row.state);
        const int k = row.state->state;
        ++seen[k];
        EXPECT_FALSE(row.state->membership); // no resamples, no share
        EXPECT_EQ(datum_pixel(plots::Figure::net, row, 0), datum_pixel(plots::Figure::net, row));
        for (int other = 1; other <= 2; ++other)
            if (other != k) {
                EXPECT_FALSE(datum_pixel(plots::Figure::mohr, row, other)) << row.datum.line;
            }
        if (k == 0)
            continue;
        EXPECT_EQ(datum_pixel(plots::Figure::net, row, k), datum_pixel(plots::Figure::net, row));
        const auto mohr = datum_pixel(plots::Figure::mohr, row, k);
        ASSERT_TRUE(mohr);
        const plots::Point at = plots::mohr_point(row.state_fit->fit.normal_stress, row.state_fit->fit.shear_stress);
        EXPECT_EQ(*mohr, std::pair(at.x * figure_pixels_per_point, at.y * figure_pixels_per_point));
    }
    EXPECT_GT(seen[1], 30);
    EXPECT_GT(seen[2], 20);
    EXPECT_FALSE(r.states_figure.empty());
}

// Two states the data cannot hold: one line, naming the count asked for.
TEST(WorkbenchStates, ACountTheDataCannotHoldIsOneLine)
{
    ScratchFolder folder;
    write_text_file(folder / "few.fdt", "137 61 117 59.5 N\n128 59 146.9 57.6 N\n315 65 357.2 57.8 N\n"
                                        "10 50 20 40 R\n200 30 180 25 N\n");
    const WorkbenchData data = read_workbench_data(folder / "few.fdt", *notation_choice("own"), 0.0);
    WorkbenchOptions options;
    options.states = 2;
    try {
        run_workbench(data, {}, options, TARSEL_TEMPLATES_DIR, {}, nullptr);
        FAIL() << "two states of five data";
    } catch (...) {
        EXPECT_EQ(data_error_text("few.fdt", std::current_exception()),
                  "few.fdt: stress states 2: 2 states cannot each explain 4 data or more");
    }
    options.states = states::most_states + 1;
    EXPECT_TRUE(options_refusal(options));
}

// A file that comes to be where the save will put a figure or a picture,
// while the save goes on, is kept and the save fails on it, though other
// files were agreed to be replaced: the file was never asked about.
const char* in_the_way = nullptr;

int make_and_put_in_the_way(char* name_template)
{
    const int fd = ::mkstemp(name_template);
    if (in_the_way) {
        std::ofstream(in_the_way) << "mine";
        in_the_way = nullptr;
    }
    return fd;
}

TEST(WorkbenchSave, AFileThatComesToBeInTheWayDuringTheSaveIsKept)
{
    ScratchFolder folder;
    const WorkbenchResult r = example_without_resamples();
    const SavePlan plan{folder.path().string(), "tym", plots::Format::png};
    for (const char* late : {"tym_mohr.png", "tym_sat.bmp"}) {
        SCOPED_TRACE(late);
        for (const fs::directory_entry& e : fs::directory_iterator(folder.path()))
            fs::remove(e.path());
        write_text_file(folder / "tym.json", "old");
        const std::string path = folder / late;
        FileSystemCalls calls = system_file_calls();
        calls.make_temporary = make_and_put_in_the_way;
        {
            const FileSystemCallsOverride seam(calls);
            in_the_way = path.c_str(); // at the first file the save writes, the result file
            EXPECT_THROW(save_results(plan, r, TARSEL_TEMPLATES_DIR, std::vector<std::string>{folder / "tym.json"}),
                         TargetExists);
        }
        EXPECT_TRUE(read_text(path) == "mine") << "replaced";
        EXPECT_TRUE(read_text(folder / "tym.json") != "old") << "not replaced though agreed";
    }
}

} // namespace
} // namespace tarsel::ip
