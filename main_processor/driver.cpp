#include "driver.h"

#include "cdm_file.h"
#include "fatal_error.h"
#include "fault_data.h"
#include "fitness.h"
#include "free_form.h"
#include "stress_grid.h"
#include "weight_functions.h"
#include "work_memory.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <ostream>

namespace tarsel {

namespace fs = std::filesystem;

namespace {

// Compatibility: said also when the result file's choice is cancelled, as it always was.
const char* const NO_DATA_FILE = " No data file specified --- Execution terminated.\n";

// The default extension that a typed name without one receives.
// Compatibility: the file choice always gave a name without one the extension txt.
const char* const DEFAULT_EXTENSION = ".txt";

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
    return has_extension(path) ? path : path + DEFAULT_EXTENSION;
}

// The reason a name cannot be chosen (its folder must exist), or nothing.
std::optional<std::string> refusal(const std::string& path)
{
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    if (!fs::is_directory(folder, ec))
        return " The folder " + folder.string() + " does not exist; type another name.";
    if (fs::is_directory(path, ec))
        return " " + path + " is a folder; type a file name.";
    return std::nullopt;
}

// Work tables of one run, released together.
struct WorkTables {
    FaultSlipData fault_slip_data;
    FitnessTable fitness_table;
};

void free_work_tables(WorkTables& tables)
{
    FaultSlipData().swap(tables.fault_slip_data);
    FitnessTable().swap(tables.fitness_table);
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
    path = full.lexically_normal().string();
    if (path.size() > file_name_length)
        path.resize(file_name_length);
    return path;
}

std::optional<std::string> select_data_file(LineInput& in, std::ostream& out)
{
    for (;;) {
        in.prompt("   Fault-slip data file: ");
        auto reply = in.next_line();
        if (!reply || trim_blanks(*reply).empty()) {
            out << NO_DATA_FILE;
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

std::optional<std::string> select_result_file(LineInput& in, std::ostream& out, const std::string& proposed)
{
    for (;;) {
        in.prompt("   CDM result file [" + proposed + "]: ");
        auto reply = in.next_line();
        if (!reply) {
            out << NO_DATA_FILE;
            return std::nullopt;
        }
        std::string path =
            trim_blanks(*reply).empty() ? proposed : full_path_of(with_default_extension(trim_blanks(*reply)));
        if (auto why = refusal(path)) {
            out << *why << "\n";
            continue;
        }
        return path;
    }
}

void CDM_inversion(const std::string& data_file_name, const std::string& result_file_name, int weight_number,
                   std::ostream& out, FitnessFill fill, CdmStageTimes* times)
{
    // The work tables are released on every way out, a fatal error included.
    WorkTables tables;
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    // Adds the time since the previous stage ended to one of times.
    const auto lap = [&](double CdmStageTimes::*stage) {
        const Clock::time_point now = Clock::now();
        if (times)
            times->*stage += std::chrono::duration<double>(now - start).count();
        start = now;
    };

    out << "\n"
        << "   * Initialization     *\n"
        << std::flush;
    // Memory that cannot be had ends the run with the report of the stage
    // it was wanted for.
    tables.fault_slip_data = reporting_memory_as("read_data_file", [&] { return read_data_file(data_file_name); });
    FaultSlipData& data = tables.fault_slip_data;
    prepare_fault_slip_data(data);
    lap(&CdmStageTimes::read);
    StressGrid& grid = reporting_memory_as("CDM_execute", [&]() -> StressGrid& {
        StressGrid& grid = the_stress_grid();
        build_stress_grid(grid, out);
        fill_grid_tensors(grid);
        return grid;
    });
    lap(&CdmStageTimes::grid);
    const int data_count = int(data.size());
    reporting_memory_as("fill_fitness_table", [&] { fill_fitness_table(tables.fitness_table, data_count); });
    lap(&CdmStageTimes::table);
    out << "   * Estimating Fitness *\n" << std::flush;
    const WeightFunction w = weight_function(weight_number);
    reporting_memory_as("estimate_fitness", [&] {
        if (fill == FitnessFill::reference) {
            estimate_fitness_reference(grid, data, w, tables.fitness_table);
            total_fitness(grid, tables.fitness_table, data_count);
        } else {
            // Fills the table and sums its rows into the grid points' fitness.
            estimate_fitness(grid, data, w, tables.fitness_table);
        }
    });
    lap(&CdmStageTimes::fitness);
    out << "   * Sorting            *\n" << std::flush;
    reporting_memory_as("sort_grid_points", [&] { sort_grid_points(grid); });
    lap(&CdmStageTimes::sort);
    out << "   * Saving Results     *\n" << std::flush;
    shift_fitness(grid);
    reporting_memory_as("CDM_save_results", [&] { CDM_save_results(result_file_name, grid); });
    lap(&CdmStageTimes::save);
    free_work_tables(tables);
}

int CDM_execute(const std::string& data_file_name, const std::string& result_file_name, LineInput& in,
                std::ostream& out, std::ostream& err)
{
    try {
        const int number = determine_weightfunc(in, out);
        CDM_inversion(data_file_name, result_file_name, number, out);
        return EXIT_SUCCESS;
    } catch (const Error& error) {
        report_fatal_error(error, in, out, err);
        return exit_fatal;
    }
}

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
    if (fs::exists(*result_file_name, ec)) {
        out << "   Specified file to save already exists. \n";
        in.prompt("  Do you really want to rewrite it?  < y / n > ");
        FreeFormReader reader(in);
        const auto reply = reader.read_values(1);
        // A reply that supplies no value, or no reply at all, is no consent.
        const auto answer = reply ? to_character(reply->front()) : std::nullopt;
        if (!answer || (*answer != 'y' && *answer != 'Y'))
            return EXIT_SUCCESS;
    }
    out << "   Load fault-slip data from the file \n";
    out << "     " << *data_file_name << "\n";
    out << "   Save results to the file \n";
    out << "     " << *result_file_name << "\n";
    return CDM_execute(*data_file_name, *result_file_name, in, out, err);
}

} // namespace tarsel
