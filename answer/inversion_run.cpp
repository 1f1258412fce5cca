/*
 * Runs the inversion's stages in memory on data read from a file or from text. The two entry
 * points differ only in the reading; run_stages then works on the same run in a fixed order, each
 * stage using what the earlier ones left in it.
 */
#include "answer/inversion_run.h"

#include "common/error.h"
#include "weight_functions.h"

#include <sstream>

namespace tarsel::answer {

namespace {

void run_stages(InversionRun& run, int weight_number)
{
    const WeightFunction w = weight_function(weight_number);
    if (!w)
        throw Error("The weight function's number must be 1 to 4.");
    prepare_fault_slip_data(run.data);
    run.grid = std::make_unique<StressGrid>();
    // The grid's failure lines belong to the console; the Error says enough.
    std::ostringstream discarded;
    build_stress_grid(*run.grid, discarded);
    fill_grid_tensors(*run.grid);
    fill_fitness_table(run.table, int(run.data.size()));
    estimate_fitness(*run.grid, run.data, w, run.table);
    // Sorting moves the grid points but not the table's rows, so the permutation is kept to lead
    // from a rank back to its row.
    sort_grid_points(*run.grid, &run.generation_of_rank);
    shift_fitness(*run.grid);
}

} // namespace

InversionRun run_inversion(const std::string& data_file_name, int weight_number)
{
    InversionRun run;
    run.data = read_data_file(data_file_name, &run.lines);
    run_stages(run, weight_number);
    return run;
}

InversionRun run_inversion_on_text(const std::string& text, int weight_number)
{
    InversionRun run;
    run.data = read_fault_slip_text(text, &run.lines);
    run_stages(run, weight_number);
    return run;
}

} // namespace tarsel::answer
