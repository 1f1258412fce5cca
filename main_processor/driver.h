// The console program's entry: banner, choice of the data and result files,
// and the CDM inversion driver that runs the stages in order.
#pragma once

#include "cdm_file.h"
#include "common/atomic_file.h"
#include "console.h"
#include "fault_data.h"
#include "fitness.h"
#include "stress_grid.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarsel {

// The longest file name the dialogue takes.
inline constexpr std::size_t file_name_length = 300;

// The whole program: returns the exit status (0 after a written result file
// and after the user's own stops; non-zero after any failure).
int run_tarsel(LineInput& in, std::ostream& out, std::ostream& err);

// The chosen data file's full path; nothing when the user cancelled (an
// empty reply or the end of input).
std::optional<std::string> select_data_file(LineInput& in, std::ostream& out);
// The name proposed for the results of a data file: its extension replaced
// by .cdm, or _result.cdm in its place when the data file is a .cdm file.
std::string proposed_result_name(const std::string& data_file_name);
// The chosen result file's full path, proposing proposed_result_name, which
// an empty reply accepts; never the data file itself. Nothing at the end of
// input.
std::optional<std::string> select_result_file(LineInput& in, std::ostream& out, const std::string& data_file_name);

// One CDM inversion from the data file to the result file (whose temporary
// file is already made); returns the exit status after the result file was
// written or a fatal error was reported.
int CDM_execute(const std::string& data_file_name, AtomicFile& result_file, LineInput& in, std::ostream& out,
                std::ostream& err);

// How the fitness table is filled: the fast fill that the program uses, or
// the straightforward reference fill that it is measured against.
enum class FitnessFill { fast, reference };

// Wall-clock seconds spent in the stages of one inversion.
struct CdmStageTimes {
    double read = 0.0;    // reading and preparing the data
    double grid = 0.0;    // the grid and its tensors
    double table = 0.0;   // creating the fitness table
    double fitness = 0.0; // filling it and summing its rows
    double sort = 0.0;    // finding the order
    double save = 0.0;    // writing the result file; moving the points to their ranks when the run is kept
};

// A run's ranked grid and what an answer needs of it.
struct RankedRun {
    FaultSlipData data;                    // prepared
    std::vector<std::int64_t> first_lines; // each datum's first line in the data file, when read from one
    // Sorted and shifted, the result file's order, once the run is done. The
    // program has one grid, which a new run reorders.
    StressGrid* ranked = nullptr;
    // Asked for by the caller: whether the fitness table is made and kept
    // (an answer's resampling reads its rows again). Without it the run
    // keeps only the sums, a few megabytes at any size.
    bool with_table = true;
    FitnessTable table; // rows in the order the grid was made; empty without with_table
    // Each rank's row of the table (ranking.generation_of_rank), and the
    // result lines' axes (only for a run that wrote a result file).
    GridRanking ranking;
    // A grid of the run's own (rank_data), so that runs can stand side by
    // side; the program's runs use its one grid.
    std::unique_ptr<StressGrid> own_grid;
};

// The stages of CDM_execute once the weight function (1 to 4) is chosen,
// from the data file to the result file, with the progress lines written to
// out; times, when given, receives the time of each stage, and keep the
// run's data, grid and, with keep->with_table, table (released otherwise). Throws Error, after
// releasing the work tables.
// fill_progress, when given, is told how far the fill is (0 to 1).
void CDM_inversion(const std::string& data_file_name, AtomicFile& result_file, int weight_number, std::ostream& out,
                   FitnessFill fill = FitnessFill::fast, CdmStageTimes* times = nullptr, RankedRun* keep = nullptr,
                   const std::function<void(double)>& fill_progress = {});
// The same stages for data already read (not yet prepared), each datum's
// first line in first_lines.
void CDM_inversion(FaultSlipData data, std::vector<std::int64_t> first_lines, AtomicFile& result_file,
                   int weight_number, std::ostream& out, FitnessFill fill = FitnessFill::fast,
                   CdmStageTimes* times = nullptr, RankedRun* keep = nullptr,
                   const std::function<void(double)>& fill_progress = {});
// The same to a result file of that name.
void CDM_inversion(const std::string& data_file_name, const std::string& result_file_name, int weight_number,
                   std::ostream& out, FitnessFill fill = FitnessFill::fast, CdmStageTimes* times = nullptr,
                   RankedRun* keep = nullptr);
// The grid ranked for data already read and prepared (a subset of a file's,
// say), sorted and shifted, in a grid of the run's own; no result file is
// written; the table only with with_table. Throws Error.
RankedRun rank_data(FaultSlipData data, int weight_number, FitnessFill fill = FitnessFill::fast,
                    bool with_table = true);

// A typed file name as the program uses it: blanks around it dropped, "~/"
// expanded and made absolute against the current folder.
std::string full_path_of(const std::string& reply);

} // namespace tarsel
