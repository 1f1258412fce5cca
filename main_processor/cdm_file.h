// The CDM result file: one line per grid point in rank order, worst first,
// every axis turned to point downward (the line's layout: common/cdm_line.h).
#pragma once

#include "common/atomic_file.h"
#include "common/cdm_line.h"
#include "stress_grid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarsel {

// Whole degrees of an angle in radians, halves away from zero.
long long radians_to_whole_degrees(float radians);
// A grid point's fields, its axes turned to point downward.
CdmFields cdm_fields_of(const StressGridPoint& point);

// The axis columns of each of the grid's orientations, from the grid in the
// order it was made, where points 11 o to 11 o + 10 (the stress ratios)
// share orientation o.
std::vector<CdmAxisColumns> axis_columns_by_orientation(const StressGrid& grid);
// A grid's order by rank, with what its result lines need: for each rank
// (0 the worst) the index its point has in the grid, and the axis columns
// of each orientation.
struct GridRanking {
    std::vector<std::int32_t> generation_of_rank;
    std::vector<CdmAxisColumns> axis_columns;
};
// The result file's temporary file, made as soon as the file is chosen so
// that a place that takes no file is told before the run. Throws Error
// ("CDM_save_results", "File I/O error") with the system's reason as its
// detail. With Existing::keep the file is put in place only where none is.
std::unique_ptr<AtomicFile> open_result_file(const std::string& result_file_name,
                                             Existing existing = Existing::replace);
// Writes the whole file, atomically (common/atomic_file.h): a failure never
// leaves a half-written or emptied result file. Throws Error as above,
// TargetExists as it stands (a file that may not be replaced came to be
// there), or std::bad_alloc. The grid is ranked and shifted (sort_grid_points,
// shift_fitness): line k is grid[k].
void CDM_save_results(AtomicFile& result_file, const StressGrid& ranked);
void CDM_save_results(const std::string& result_file_name, const StressGrid& ranked);
// The same file from a grid left in the order it was made: line k is point
// ranking.generation_of_rank[k], its fitness less that of rank 0. Spares
// the save the axes' trigonometry, and the run the moves of the points.
void CDM_save_results(AtomicFile& result_file, const StressGrid& grid, const GridRanking& ranking);

} // namespace tarsel
