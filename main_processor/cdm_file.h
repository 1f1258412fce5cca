// The CDM result file: one line per grid point in rank order, worst first,
// every axis turned to point downward (the line's layout: common/cdm_line.h).
#pragma once

#include "common/cdm_line.h"
#include "stress_grid.h"

#include <string>

namespace tarsel {

// Whole degrees of an angle in radians, halves away from zero.
long long radians_to_whole_degrees(float radians);
// A grid point's fields, its axes turned to point downward.
CdmFields cdm_fields_of(const StressGridPoint& point);
// Writes the whole file, atomically (common/atomic_file.h): a failure never
// leaves a half-written or emptied result file. Throws Error
// ("CDM_save_results", "File I/O error") with the system's reason as its
// detail, or std::bad_alloc.
void CDM_save_results(const std::string& result_file_name, const StressGrid& grid);

} // namespace tarsel
