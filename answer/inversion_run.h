// One inversion run in memory, stage by stage as CDM_inversion runs it
// (main_processor/driver.h), keeping what the answer needs and the driver
// releases: the data with their first lines, the ranked grid, the fitness
// table and the sort's permutation.
#pragma once

#include "fault_data.h"
#include "fitness.h"
#include "stress_grid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarsel::answer {

struct InversionRun {
    FaultSlipData data;               // prepared
    std::vector<std::int64_t> lines;  // each datum's first line
    std::unique_ptr<StressGrid> grid; // sorted and shifted: the result file's order
    FitnessTable table;               // rows in the order the grid was made
    std::vector<std::int32_t> generation_of_rank;
};

// Reads, prepares, builds the grid, fills the table, sorts and shifts, with
// weight function weight_number (1 to 4). Throws Error as the stages do.
InversionRun run_inversion(const std::string& data_file_name, int weight_number);
// The same for a data file's text already in memory.
InversionRun run_inversion_on_text(const std::string& text, int weight_number);

} // namespace tarsel::answer
