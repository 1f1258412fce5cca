// Ranking the candidate stress states by their total score, the fitness
// that fitness.h sums: the order of the result file's lines.
#pragma once

#include "stress_grid.h"

#include <cstdint>
#include <vector>

namespace tarsel {

// Shell sort by ascending fitness with the gaps 29524, 9841, ..., 4, 1. Its
// order among equal fitness values decides the order of the result lines.
// generation_of_rank, when given, receives for each rank (0 the worst) the
// index the point had before the sort, its row of the fitness table.
void sort_grid_points(StressGrid& grid, std::vector<std::int32_t>* generation_of_rank = nullptr);
// The sort in two steps: the order found (reading the grid's fitness once,
// at the start), then the points moved to it.
std::vector<std::int32_t> rank_order(const StressGrid& grid);
void put_in_rank_order(StressGrid& grid, const std::vector<std::int32_t>& generation_of_rank);
// Makes every fitness relative to that of the first (worst) grid point.
void shift_fitness(StressGrid& grid);

} // namespace tarsel
