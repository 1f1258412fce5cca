// The CDM inversion's pipeline: from the data to the ranked grid and the
// result file, the stages in order. It prints nothing: what it has to tell
// goes to its caller's progress callbacks.
#pragma once

#include "cdm_file.h"
#include "common/atomic_file.h"
#include "fault_data.h"
#include "fitness.h"
#include "stress_grid.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tarsel {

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

// What a run tells as it goes; either may be empty (a quiet run).
struct InversionProgress {
    // The console's account of the run, whole lines with their line feeds:
    // each stage's line ("   * Sorting            *") as it starts, and the
    // grid's own lines when it cannot be made.
    std::function<void(const std::string& lines)> told;
    // How far the fill is (0 to 1).
    std::function<void(double share)> fill;
};

// What a run inverts: the data file of that name, read as its first stage,
// or data already read (not yet prepared).
using InversionData = std::variant<std::string, FaultSlipData>;

struct InversionOptions {
    int weight_number = 1; // the weight function, 1 to 4
    FitnessFill fill = FitnessFill::fast;
    // Whether the run's data, grid and ranking are handed back (otherwise
    // they are released); with keep_table too the fitness table, which an
    // answer's resampling reads again. Without it the run keeps only the
    // sums, a few megabytes at any size.
    bool keep_run = false;
    bool keep_table = false;
    InversionProgress progress;
    // Looked at by the fill between its runs and after it: once set, the
    // run ends by Stopped (common/stop.h) and no result file is written.
    const std::atomic<bool>* stop = nullptr;
};

// A run's ranked grid and what an answer needs of it.
struct RankedRun {
    FaultSlipData data; // prepared
    // Sorted and shifted, the result file's order, once the run is done. The
    // program has one grid, which a new run reorders.
    StressGrid* ranked = nullptr;
    FitnessTable table; // rows in the order the grid was made; empty unless asked for
    // Each rank's row of the table (ranking.generation_of_rank), and the
    // result lines' axes (only for a run that wrote a result file).
    GridRanking ranking;
    // A grid of the run's own (rank_data), so that runs can stand side by
    // side; the program's runs use its one grid.
    std::unique_ptr<StressGrid> own_grid;
    CdmStageTimes times; // the time of each stage
};

// The stages of the CDM inversion once the weight function is chosen, from
// the data to the result file (whose temporary file is already made). The
// run comes back with its stage times and, with options.keep_run, its data,
// the program's grid ranked and, with options.keep_table, its table. Throws
// Error, after releasing the work tables.
RankedRun CDM_inversion(InversionData data, AtomicFile& result_file, const InversionOptions& options);

// The grid ranked for data already read and prepared (a subset of a file's,
// say), sorted and shifted, in a grid of the run's own; no result file is
// written, nothing told; the table only with with_table. Throws Error, or
// Stopped once stop is set.
RankedRun rank_data(FaultSlipData data, int weight_number, FitnessFill fill = FitnessFill::fast, bool with_table = true,
                    const std::atomic<bool>* stop = nullptr);
// The same for data read but not yet prepared, as options ask it (the
// weight function, the fill, the table with keep_table), telling the
// progress and looking at the stop flag; the ranking keeps the result
// lines' axes, for CDM_save_results from the ranked grid.
RankedRun rank_data(FaultSlipData data, const InversionOptions& options);

} // namespace tarsel
