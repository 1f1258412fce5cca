#include "inversion.h"

#include "cdm_file.h"
#include "common/error.h"
#include "common/stop.h"
#include "fast_fill/fast_fill.h"
#include "fault_data.h"
#include "fitness.h"
#include "ranking.h"
#include "stress_grid.h"
#include "weight_functions.h"
#include "work_memory.h"

#include <chrono>
#include <future>
#include <memory>
#include <new>
#include <sstream>
#include <system_error>

namespace tarsel {

namespace {

void tell(const InversionProgress& progress, const std::string& lines)
{
    if (progress.told)
        progress.told(lines);
}

// The grid exists for the whole program; it is never allocated per run.
// It lives in work memory, mapped at once rather than page by page.
StressGrid& the_stress_grid()
{
    static StressGrid* const grid = new (allocate_work_memory(sizeof(StressGrid))) StressGrid;
    return *grid;
}

// Adds the time since the previous stage ended to one of times.
class StageClock {
public:
    explicit StageClock(CdmStageTimes& times) : times_(times), start_(Clock::now()) {}
    void lap(double CdmStageTimes::*stage)
    {
        const Clock::time_point now = Clock::now();
        times_.*stage += std::chrono::duration<double>(now - start_).count();
        start_ = now;
    }

private:
    using Clock = std::chrono::steady_clock;
    CdmStageTimes& times_;
    Clock::time_point start_;
};

// f(args...) on a thread of its own, or where its result is wanted when no
// thread can be had.
template <class F, class... Args>
auto on_another_thread(F f, Args... args)
{
    try {
        return std::async(std::launch::async, f, args...);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, f, args...);
    }
}

// The fast fill's lookup of a weight function (1 to 5 ms), found while the
// data are read and the grid is built. The reference fill needs none.
std::future<WeightLookup> look_up_weight_ahead(int weight_number, FitnessFill fill)
{
    const WeightFunction w = weight_function(weight_number);
    if (fill == FitnessFill::reference)
        return std::async(std::launch::deferred, [w] { return WeightLookup{w, nullptr}; });
    return on_another_thread(look_up_weight, w);
}

// Ranks the grid, not yet moving its points. The result lines' axes (an
// arc tangent and an arc cosine for each axis of each of the 5400
// orientations, 1 ms) are worked out on another core while the order is
// found, which reads the grid's fitness only.
GridRanking rank_with_axis_columns(const StressGrid& grid)
{
    std::future<std::vector<CdmAxisColumns>> axes = on_another_thread(axis_columns_by_orientation, std::cref(grid));
    GridRanking ranking;
    ranking.generation_of_rank = rank_order(grid);
    ranking.axis_columns = axes.get();
    return ranking;
}

// The run's grid sorted and shifted, as the result file has it.
void put_run_in_rank_order(RankedRun& run)
{
    put_in_rank_order(*run.ranked, run.ranking.generation_of_rank);
    shift_fitness(*run.ranked);
}

// The grid of the run's 59400 candidates and their tensors; should the
// directions not be had, the grid's own lines are told before the error
// goes on.
void build_grid(StressGrid& grid, const InversionProgress& progress)
{
    std::ostringstream failure;
    try {
        build_stress_grid(grid, failure);
    } catch (...) {
        tell(progress, failure.str());
        throw;
    }
    fill_grid_tensors(grid);
}

// The grid built in grid and scored for run's data, each point's fitness
// summed; the order is its callers' to find. The fitness table is made
// only when it is read again (keep_table: an answer's resampling) or for
// the reference fill; the result file needs the sums alone.
void score_grid(StressGrid& grid, RankedRun& run, int weight_number, std::future<WeightLookup>& lookup,
                const InversionProgress& progress, FitnessFill fill, StageClock& clock, bool keep_table,
                const std::atomic<bool>* stop = nullptr)
{
    reporting_memory_as("CDM_execute", [&] { build_grid(grid, progress); });
    run.ranked = &grid;
    clock.lap(&CdmStageTimes::grid);
    const int data_count = int(run.data.size());
    const bool table = keep_table || fill == FitnessFill::reference;
    if (table)
        reporting_memory_as("fill_fitness_table", [&] { fill_fitness_table(run.table, data_count); });
    clock.lap(&CdmStageTimes::table);
    tell(progress, "   * Estimating Fitness *\n");
    const WeightFunction w = weight_function(weight_number);
    reporting_memory_as("estimate_fitness", [&] {
        const WeightLookup cells = lookup.get();
        if (fill == FitnessFill::reference) {
            estimate_fitness_reference(grid, run.data, w, run.table);
            total_fitness(grid, run.table, data_count);
        } else if (table) {
            // Fills the table and sums its rows into the grid points' fitness.
            estimate_fitness(grid, run.data, w, run.table, progress.fill, &cells, stop);
        } else {
            estimate_fitness_sums(grid, run.data, w, progress.fill, &cells, stop);
        }
    });
    // The reference fill does not look at the flag: it is stopped here.
    stop_if_asked(stop);
    clock.lap(&CdmStageTimes::fitness);
}

// The stages after the reading: the data prepared, the grid ranked for
// them and the result file written.
void invert_read_data(RankedRun& run, StageClock& clock, AtomicFile& result_file, std::future<WeightLookup>& lookup,
                      const InversionOptions& options)
{
    prepare_fault_slip_data(run.data);
    clock.lap(&CdmStageTimes::read);
    StressGrid& grid = reporting_memory_as("CDM_execute", [] { return std::ref(the_stress_grid()); });
    score_grid(grid, run, options.weight_number, lookup, options.progress, options.fill, clock,
               options.keep_run && options.keep_table, options.stop);
    tell(options.progress, "   * Sorting            *\n");
    reporting_memory_as("sort_grid_points", [&] { run.ranking = rank_with_axis_columns(grid); });
    clock.lap(&CdmStageTimes::sort);
    tell(options.progress, "   * Saving Results     *\n");
    reporting_memory_as("CDM_save_results", [&] { CDM_save_results(result_file, grid, run.ranking); });
    // The points are moved to their ranks (1 ms) only for a caller who
    // reads the ranked grid again.
    if (options.keep_run)
        put_run_in_rank_order(run);
    clock.lap(&CdmStageTimes::save);
}

} // namespace

RankedRun rank_data(FaultSlipData data, int weight_number, FitnessFill fill, bool with_table,
                    const std::atomic<bool>* stop)
{
    RankedRun run;
    run.data = std::move(data);
    run.own_grid = reporting_memory_as("CDM_execute", [] { return std::make_unique<StressGrid>(); });
    StageClock clock(run.times);
    std::future<WeightLookup> lookup = look_up_weight_ahead(weight_number, fill);
    score_grid(*run.own_grid, run, weight_number, lookup, InversionProgress{}, fill, clock, with_table, stop);
    // No result file: the order alone, without the lines' axes.
    run.ranking.generation_of_rank = reporting_memory_as("sort_grid_points", [&] { return rank_order(*run.own_grid); });
    put_run_in_rank_order(run);
    return run;
}

RankedRun rank_data(FaultSlipData data, const InversionOptions& options)
{
    RankedRun run;
    run.data = std::move(data);
    prepare_fault_slip_data(run.data);
    run.own_grid = reporting_memory_as("CDM_execute", [] { return std::make_unique<StressGrid>(); });
    StageClock clock(run.times);
    std::future<WeightLookup> lookup = look_up_weight_ahead(options.weight_number, options.fill);
    tell(options.progress, "   * Initialization     *\n");
    score_grid(*run.own_grid, run, options.weight_number, lookup, options.progress, options.fill, clock,
               options.keep_table, options.stop);
    tell(options.progress, "   * Sorting            *\n");
    run.ranking = reporting_memory_as("sort_grid_points", [&] { return rank_with_axis_columns(*run.own_grid); });
    put_run_in_rank_order(run);
    return run;
}

RankedRun CDM_inversion(InversionData data, AtomicFile& result_file, const InversionOptions& options)
{
    // The work tables are released on every way out, a fatal error
    // included, and at the end unless the caller keeps them.
    RankedRun run;
    StageClock clock(run.times);
    tell(options.progress, "\n   * Initialization     *\n");
    std::future<WeightLookup> lookup = look_up_weight_ahead(options.weight_number, options.fill);
    if (const std::string* data_file_name = std::get_if<std::string>(&data)) {
        // Memory that cannot be had ends the run with the report of the
        // stage it was wanted for.
        run.data = reporting_memory_as("read_data_file", [&] { return read_data_file(*data_file_name); });
    } else {
        run.data = std::move(std::get<FaultSlipData>(data));
    }
    invert_read_data(run, clock, result_file, lookup, options);
    if (options.keep_run)
        return run;
    RankedRun times_only;
    times_only.times = run.times;
    return times_only;
}

} // namespace tarsel
