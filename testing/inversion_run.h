// One inversion run in memory, for the tests and the benchmark of the
// answer: the inversion's stages (main_processor/inversion.h) in a grid of the
// run's own, keeping what the answer needs.
#pragma once

#include "inversion.h"

#include <string>

namespace tarsel::answer {

using InversionRun = RankedRun;

// Reads and prepares the data, then ranks them (rank_data) with weight
// function weight_number (1 to 4). Throws Error as the stages do.
InversionRun run_inversion(const std::string& data_file_name, int weight_number);
// The same for a data file's text already in memory.
InversionRun run_inversion_on_text(const std::string& text, int weight_number);

} // namespace tarsel::answer
