// What the workbench does without a window: a data file read in its
// notation and previewed, the data inverted, answered, reported and drawn
// as the command line does it, and the results saved. The window
// (workbench_window.h) only shows these and asks for them; nothing here
// knows of Qt.
#pragma once

#include "answer/answer.h"
#include "common/atomic_file.h"
#include "inversion.h"
#include "kinematics/kinematics.h"
#include "notations/checked_file.h"
#include "notations/notations.h"
#include "palette_canvas.h"
#include "plots/figure_files.h"
#include "plots/format.h"
#include "states/states.h"
#include "states/two_state_check.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarsel::ip {

// A notation as the workbench offers it: the data file's own (as the
// dialogue reads it, no notation) or one of the command line's.
struct NotationChoice {
    std::string name; // the command line's --format word; "own" for the data file's own
    std::string label;
    std::optional<notations::Notation> notation;
};
std::vector<NotationChoice> notation_choices();
// The choice of a --format word or "own"; nothing for any other.
std::optional<NotationChoice> notation_choice(const std::string& name);

// The notation a data file most likely is in, from its extension (.csv)
// and its first lines: a header of column names, quadrant bearings or
// dip sides, three values a line (a rake), else the data file's own.
NotationChoice guess_notation(const std::string& path);

// A line of a data file as its notation reads it: the text, and either the
// values read with the checks' warnings, or why it cannot be read.
struct PreviewLine {
    std::int64_t line = 0;
    std::string text;    // printable (common/error.h)
    std::string reading; // the values, or what was wrong
    std::vector<std::string> warnings;
    bool failed = false;
};
// The file's first lines (at most count) as read in the notation. Throws
// Error when the file cannot be read.
std::vector<PreviewLine> preview_lines(const std::string& path, const NotationChoice& choice, double declination,
                                       int count = 12);

// The workbench's options (those of the command line of the same names).
struct WorkbenchOptions {
    int weight_number = 2;
    int resamples = 1000;
    std::uint64_t seed = 1;
    double confidence = 95.0;
    double misfit_limit = 30.0;
    double declination = 0.0;
    // The number of stress states, as the command line's --states: 1 the
    // one answer of all the data with the check whether two states explain
    // them better (as without --states); 0 the number chosen by the data
    // (--states auto); 2 to states::most_states that many.
    int states = 1;
};
// Why an option is out of the command line's range; nothing when all are in.
std::optional<std::string> options_refusal(const WorkbenchOptions& options);

// A data file read and checked.
struct WorkbenchData {
    std::string file;
    NotationChoice notation;
    double declination = 0.0;
    notations::DataSet read;
};
// Throws Error as the command line's reading does.
WorkbenchData read_workbench_data(const std::string& file, const NotationChoice& notation, double declination);
// The one line for a data file's error: the file, its line, what was wrong.
std::string data_error_text(const std::string& file, const std::exception_ptr& failure);

// What the run tells as it goes, from its own thread.
struct RunProgress {
    std::function<void(const std::string& stage)> stage;
    std::function<void(double share)> fill; // 0 to 1
};

// A datum's row of the table: as read, with its answer when there is one.
struct DatumRow {
    notations::Datum datum;
    bool left_out = false;
    std::optional<answer::DatumAnswer> fit; // with an answer and not left out
    std::optional<kinematics::PtAxes> axes;
    std::vector<std::string> warnings;
    // With the data separated: its state (0: none explains it) and
    // membership, and its fit under its own state's refined tensor.
    std::optional<states::DatumState> state;
    std::optional<answer::DatumAnswer> state_fit;
};

// The three pictures of the run's grid, as TarselIP draws them from its
// result file.
struct GridPictures {
    Picture hue, sat;
    RgbPicture combined;
};

// Everything a run gives.
struct WorkbenchResult {
    std::string data_file;
    std::string notation; // the command line's --format word, "dipdir" for the data file's own
    WorkbenchOptions options;
    std::vector<bool> left_out;             // per datum of the data as read
    std::vector<notations::Datum> inverted; // the data as read but those left out
    RankedRun run;                          // its own grid, ranked: the result file's lines
    // Nothing when the data are too few; none then says why.
    std::optional<answer::Answer> answer;
    std::optional<kinematics::Kinematics> kinematics;
    std::string none;
    std::vector<std::string> warnings; // the data's, "line N: ...", of the data inverted
    std::string report;                // the text the command line prints
    // The figures as PNG (plots::all_figures' order), drawn for the screen.
    std::vector<std::vector<std::uint8_t>> figures;
    GridPictures pictures;
    // With states 1, the two-state check of the one answer. Otherwise the
    // data separated as Tarsel --states separates them: each state's answer
    // and kinematics, the states' net (NAME_states) and each state's
    // figures as PNG, drawn for the screen.
    std::optional<states::TwoStateCheck> check;
    std::optional<states::StatesAnswer> states;
    std::vector<kinematics::Kinematics> state_kinematics;
    std::vector<std::uint8_t> states_figure;
    std::vector<std::vector<std::vector<std::uint8_t>>> state_figures;
};

// The data inverted but for those left out (left_out per datum, or empty),
// answered with their kinematics, reported, drawn, and the grid's pictures
// drawn from its result file, from templates in template_folder. Throws
// Error, or Stopped once stop is set (nothing is kept of the run).
WorkbenchResult run_workbench(const WorkbenchData& data, const std::vector<bool>& left_out,
                              const WorkbenchOptions& options, const std::string& template_folder,
                              const RunProgress& progress, const std::atomic<bool>* stop);

// The table's rows of a data set and, when given, of a run's answer.
std::vector<DatumRow> datum_rows(const WorkbenchData& data, const WorkbenchResult* result);

// Where Save Results puts a run's files: folder/STEM.cdm, .json, .csv,
// the figures STEM_net.png and the like in their format, with several
// states STEM_states.png and each state's STEM_state1_net.png and the
// like (the names Tarsel --plots gives them), and the three pictures
// STEM_hue.bmp, STEM_sat.bmp, STEM_hsv.png.
struct SavePlan {
    std::string folder;
    std::string stem;
    plots::Format format = plots::Format::png;
};
std::vector<std::string> saved_files(const SavePlan& plan, const WorkbenchResult& result);
// The files of the plan that exist already.
std::vector<std::string> existing_files(const SavePlan& plan, const WorkbenchResult& result);
// Writes every file of the plan, each whole or not at all; the JSON and the
// report name the data file and the saved result file. The figures are
// drawn by the figures library in the plan's format, the pictures from the
// saved result file as TarselIP --batch draws them. Only the files named
// in replace (those the user agreed to replace) may take the place of a
// file; any other is put only where no file is, so that one that came to
// be in the way while the save went on is kept. Throws Error naming the
// file that could not be written (those before it stay), TargetExists for
// one in the way, or Stopped.
void save_results(const SavePlan& plan, const WorkbenchResult& result, const std::string& template_folder,
                  const std::vector<std::string>& replace, const std::atomic<bool>* stop = nullptr);
// The same, replacing every file of the plan (Existing::replace) or none.
void save_results(const SavePlan& plan, const WorkbenchResult& result, const std::string& template_folder,
                  Existing existing, const std::atomic<bool>* stop = nullptr);

// The JSON report and the CSV of the data as the command line writes them,
// for a result file of the given name.
std::string json_of(const WorkbenchResult& result, const std::string& result_file);
std::string csv_of(const WorkbenchResult& result);

} // namespace tarsel::ip

namespace tarsel::ip {

// Pixels per point of the figures drawn for the screen (PNG).
inline constexpr double figure_pixels_per_point = 3.0;
// Where a datum is drawn on the net (its lineation) and on the Mohr
// diagram (its normal and shear stress), in pixels of the PNG figure;
// nothing for the other figures or a datum without an answer.
std::optional<std::pair<double, double>> datum_pixel(plots::Figure figure, const DatumRow& row);
// The same on the figures of state (1 to K; 0: those of all the data),
// where the Mohr diagram is of that state's tensor; nothing for a datum
// of another state.
std::optional<std::pair<double, double>> datum_pixel(plots::Figure figure, const DatumRow& row, int state);

} // namespace tarsel::ip
