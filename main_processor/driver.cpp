#include "driver.h"

#include "cdm_file.h"
#include "fast_fill/fast_fill.h"
#include "fatal_error.h"
#include "fault_data.h"
#include "fitness.h"
#include "free_form.h"
#include "ranking.h"
#include "stress_grid.h"
#include "weight_functions.h"
#include "work_memory.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <new>
#include <ostream>
#include <system_error>

namespace tarsel {

namespace fs = std::filesystem;

namespace {

// Compatibility: said also when the result file's choice is cancelled, as it always was.
const char* const no_data_file_text = " No data file specified --- Execution terminated.\n";

// The default extension that a typed name without one receives.
// Compatibility: the file choice always gave a name without one the extension txt.
const char* const default_extension = ".txt";

void write_banner(std::ostream& out)
{
    out << "\n\n\n";
    out << "   The Main Processor for Tarsel Method\n";
    out << "\n";
    out << "   Written by the Tarsel developers\n";
    out << "   Structural Geology Toolkit Project\n";
    out << "   Free software for field geologists\n";
    out << "\n";
}

std::string trim_blanks(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool has_extension(const std::string& path)
{
    const std::string name = fs::path(path).filename().string();
    return name.find('.') != std::string::npos;
}

std::string with_default_extension(const std::string& path)
{
    return has_extension(path) ? path : path + default_extension;
}

// The reason a name cannot be chosen, or nothing: it must fit the 300
// characters a name may have (a longer one is refused rather than cut, which
// could make it another file's name), its folder must exist, and it must not
// be a folder.
std::optional<std::string> refusal(const std::string& path)
{
    std::error_code ec;
    if (path.size() > file_name_length)
        return " The name has more than 300 characters; type a shorter one.";
    const fs::path folder = fs::path(path).parent_path();
    if (!fs::is_directory(folder, ec))
        return " The folder " + folder.string() + " does not exist; type another name.";
    if (fs::is_directory(path, ec))
        return " " + path + " is a folder; type a file name.";
    return std::nullopt;
}

// The same, for a result file: nor may it be the data file itself (under
// any name, a link's included), which the results would replace.
std::optional<std::string> result_refusal(const std::string& path, const std::string& data_file_name)
{
    if (auto why = refusal(path))
        return why;
    std::error_code ec;
    if (fs::equivalent(path, data_file_name, ec))
        return " " + path + " is the data file; type another name for the results.";
    return std::nullopt;
}

// The grid exists for the whole program; it is never allocated per run.
// It lives in work memory, mapped at once rather than page by page.
StressGrid& the_stress_grid()
{
    static StressGrid* const grid = new (allocate_work_memory(sizeof(StressGrid))) StressGrid;
    return *grid;
}

} // namespace

std::string full_path_of(const std::string& reply)
{
    std::string path = trim_blanks(reply);
    if (path == "~" || path.rfind("~/", 0) == 0) {
        if (const char* home = std::getenv("HOME"))
            path = std::string(home) + path.substr(1);
    }
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(path), ec);
    if (ec)
        full = fs::path(path);
    return full.lexically_normal().string();
}

std::optional<std::string> select_data_file(LineInput& in, std::ostream& out)
{
    for (;;) {
        in.prompt("   Fault-slip data file: ");
        auto reply = in.next_line();
        if (!reply || trim_blanks(*reply).empty()) {
            out << no_data_file_text;
            return std::nullopt;
        }
        std::string path = full_path_of(*reply);
        // A name that exists as typed is taken whole; otherwise the default
        // extension is tried, as the name of a new file would get it.
        std::error_code ec;
        if (!fs::exists(path, ec))
            path = full_path_of(with_default_extension(path));
        if (auto why = refusal(path)) {
            out << *why << "\n";
            continue;
        }
        return path;
    }
}

std::string proposed_result_name(const std::string& data_file_name)
{
    fs::path name(data_file_name);
    std::string extension = name.extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".cdm")
        return (name.parent_path() / (name.stem().string() + "_result.cdm")).string();
    return name.replace_extension(".cdm").string();
}

std::optional<std::string> select_result_file(LineInput& in, std::ostream& out, const std::string& data_file_name)
{
    const std::string proposed = proposed_result_name(data_file_name);
    for (;;) {
        in.prompt("   CDM result file [" + proposed + "]: ");
        auto reply = in.next_line();
        if (!reply) {
            out << no_data_file_text;
            return std::nullopt;
        }
        std::string path =
            trim_blanks(*reply).empty() ? proposed : full_path_of(with_default_extension(trim_blanks(*reply)));
        if (auto why = result_refusal(path, data_file_name)) {
            out << *why << "\n";
            continue;
        }
        return path;
    }
}

void CDM_inversion(const std::string& data_file_name, const std::string& result_file_name, int weight_number,
                   std::ostream& out, FitnessFill fill, CdmStageTimes* times, RankedRun* keep)
{
    const std::unique_ptr<AtomicFile> result_file = open_result_file(result_file_name);
    CDM_inversion(data_file_name, *result_file, weight_number, out, fill, times, keep);
}

namespace {

// Adds the time since the previous stage ended to one of times, when given.
class StageClock {
public:
    explicit StageClock(CdmStageTimes* times) : times_(times), start_(Clock::now()) {}
    void lap(double CdmStageTimes::*stage)
    {
        const Clock::time_point now = Clock::now();
        if (times_)
            times_->*stage += std::chrono::duration<double>(now - start_).count();
        start_ = now;
    }

private:
    using Clock = std::chrono::steady_clock;
    CdmStageTimes* times_;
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

// The grid built in grid and scored for run's data, each point's fitness
// summed; the order is its callers' to find. The fitness table is made
// only when it is read again (keep_table: an answer's resampling) or for
// the reference fill; the result file needs the sums alone.
void score_grid(StressGrid& grid, RankedRun& run, int weight_number, std::future<WeightLookup>& lookup,
                std::ostream& out, FitnessFill fill, StageClock& clock, bool keep_table,
                const std::function<void(double)>& fill_progress = {})
{
    reporting_memory_as("CDM_execute", [&] {
        build_stress_grid(grid, out);
        fill_grid_tensors(grid);
    });
    run.ranked = &grid;
    clock.lap(&CdmStageTimes::grid);
    const int data_count = int(run.data.size());
    const bool table = keep_table || fill == FitnessFill::reference;
    if (table)
        reporting_memory_as("fill_fitness_table", [&] { fill_fitness_table(run.table, data_count); });
    clock.lap(&CdmStageTimes::table);
    out << "   * Estimating Fitness *\n" << std::flush;
    const WeightFunction w = weight_function(weight_number);
    reporting_memory_as("estimate_fitness", [&] {
        const WeightLookup cells = lookup.get();
        if (fill == FitnessFill::reference) {
            estimate_fitness_reference(grid, run.data, w, run.table);
            total_fitness(grid, run.table, data_count);
        } else if (table) {
            // Fills the table and sums its rows into the grid points' fitness.
            estimate_fitness(grid, run.data, w, run.table, fill_progress, &cells);
        } else {
            estimate_fitness_sums(grid, run.data, w, fill_progress, &cells);
        }
    });
    clock.lap(&CdmStageTimes::fitness);
}

} // namespace

RankedRun rank_data(FaultSlipData data, int weight_number, FitnessFill fill, bool with_table)
{
    RankedRun run;
    run.with_table = with_table;
    run.data = std::move(data);
    run.own_grid = reporting_memory_as("CDM_execute", [] { return std::make_unique<StressGrid>(); });
    std::ostream quiet(nullptr);
    StageClock clock(nullptr);
    std::future<WeightLookup> lookup = look_up_weight_ahead(weight_number, fill);
    score_grid(*run.own_grid, run, weight_number, lookup, quiet, fill, clock, with_table);
    // No result file: the order alone, without the lines' axes.
    run.ranking.generation_of_rank = reporting_memory_as("sort_grid_points", [&] { return rank_order(*run.own_grid); });
    put_run_in_rank_order(run);
    return run;
}

namespace {

// The stages after the reading: the data prepared, the grid ranked for
// them and the result file written.
void invert_read_data(RankedRun& run, StageClock& clock, AtomicFile& result_file, int weight_number,
                      std::future<WeightLookup>& lookup, std::ostream& out, FitnessFill fill, RankedRun* keep,
                      const std::function<void(double)>& fill_progress)
{
    prepare_fault_slip_data(run.data);
    clock.lap(&CdmStageTimes::read);
    StressGrid& grid = reporting_memory_as("CDM_execute", [] { return std::ref(the_stress_grid()); });
    score_grid(grid, run, weight_number, lookup, out, fill, clock, run.with_table, fill_progress);
    out << "   * Sorting            *\n" << std::flush;
    reporting_memory_as("sort_grid_points", [&] { run.ranking = rank_with_axis_columns(grid); });
    clock.lap(&CdmStageTimes::sort);
    out << "   * Saving Results     *\n" << std::flush;
    reporting_memory_as("CDM_save_results", [&] { CDM_save_results(result_file, grid, run.ranking); });
    // The points are moved to their ranks (1 ms) only for a caller who
    // reads the ranked grid again.
    if (keep)
        put_run_in_rank_order(run);
    clock.lap(&CdmStageTimes::save);
    if (keep)
        *keep = std::move(run);
}

// A run's first line on the console, and the run with what its caller
// asks it to keep.
RankedRun initialized_run(const RankedRun* keep, std::ostream& out)
{
    out << "\n"
        << "   * Initialization     *\n"
        << std::flush;
    RankedRun run;
    run.with_table = keep && keep->with_table;
    return run;
}

} // namespace

void CDM_inversion(const std::string& data_file_name, AtomicFile& result_file, int weight_number, std::ostream& out,
                   FitnessFill fill, CdmStageTimes* times, RankedRun* keep,
                   const std::function<void(double)>& fill_progress)
{
    // The work tables are released on every way out, a fatal error
    // included, and at the end unless the caller keeps them.
    StageClock clock(times);
    RankedRun run = initialized_run(keep, out);
    std::future<WeightLookup> lookup = look_up_weight_ahead(weight_number, fill);
    // Memory that cannot be had ends the run with the report of the stage
    // it was wanted for.
    run.data = reporting_memory_as("read_data_file",
                                   [&] { return read_data_file(data_file_name, keep ? &run.first_lines : nullptr); });
    invert_read_data(run, clock, result_file, weight_number, lookup, out, fill, keep, fill_progress);
}

void CDM_inversion(FaultSlipData data, std::vector<std::int64_t> first_lines, AtomicFile& result_file,
                   int weight_number, std::ostream& out, FitnessFill fill, CdmStageTimes* times, RankedRun* keep,
                   const std::function<void(double)>& fill_progress)
{
    StageClock clock(times);
    RankedRun run = initialized_run(keep, out);
    run.data = std::move(data);
    run.first_lines = std::move(first_lines);
    std::future<WeightLookup> lookup = look_up_weight_ahead(weight_number, fill);
    invert_read_data(run, clock, result_file, weight_number, lookup, out, fill, keep, fill_progress);
}

int CDM_execute(const std::string& data_file_name, AtomicFile& result_file, LineInput& in, std::ostream& out,
                std::ostream& err)
{
    try {
        const int number = determine_weightfunc(in, out);
        CDM_inversion(data_file_name, result_file, number, out);
        return EXIT_SUCCESS;
    } catch (const Error& error) {
        report_fatal_error(error, in, out, err);
        return exit_fatal;
    }
}

namespace {

// Whether an existing result file may be replaced.
bool rewrite_confirmed(LineInput& in, std::ostream& out)
{
    out << "   Specified file to save already exists. \n";
    in.prompt("  Do you really want to rewrite it?  < y / n > ");
    FreeFormReader reader(in);
    const auto reply = reader.read_values(1);
    // A reply that supplies no value, or no reply at all, is no consent.
    const auto answer = reply ? to_character(reply->front()) : std::nullopt;
    return answer && (*answer == 'y' || *answer == 'Y');
}

} // namespace

int run_tarsel(LineInput& in, std::ostream& out, std::ostream& err)
{
    write_banner(out);
    const auto data_file_name = select_data_file(in, out);
    if (!data_file_name)
        return EXIT_SUCCESS;
    const auto result_file_name = select_result_file(in, out, *data_file_name);
    if (!result_file_name)
        return EXIT_SUCCESS;

    std::error_code ec;
    if (!fs::is_regular_file(*data_file_name, ec)) {
        out << "   Specified data file not found --- Execution terminated.\n";
        return exit_fatal;
    }
    if (fs::exists(*result_file_name, ec) && !rewrite_confirmed(in, out))
        return EXIT_SUCCESS;
    // The result file's place is taken now, so that a folder or a file that
    // cannot be written is told before the run rather than after it.
    std::unique_ptr<AtomicFile> result_file;
    try {
        result_file = open_result_file(*result_file_name);
    } catch (const Error& error) {
        report_fatal_error(error, in, out, err);
        return exit_fatal;
    }
    out << "   Load fault-slip data from the file \n";
    out << "     " << *data_file_name << "\n";
    out << "   Save results to the file \n";
    out << "     " << *result_file_name << "\n";
    return CDM_execute(*data_file_name, *result_file, in, out, err);
}

} // namespace tarsel
