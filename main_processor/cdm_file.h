// The CDM result file: one line per grid point in rank order, worst first,
// every axis turned to point downward (the line's layout: common/cdm_line.h).
#pragma once

#include "common/atomic_file.h"
#include "common/cdm_line.h"
#include "stress_grid.h"

#include <memory>
#include <string>

namespace tarsel {

// Whole degrees of an angle in radians, halves away from zero.
long long radians_to_whole_degrees(float radians);
// A grid point's fields, its axes turned to point downward.
CdmFields cdm_fields_of(const StressGridPoint& point);
// The result file's temporary file, made as soon as the file is chosen so
// that a place that takes no file is told before the run. Throws Error
// ("CDM_save_results", "File I/O error") with the system's reason as its
// detail.
std::unique_ptr<AtomicFile> open_result_file(const std::string& result_file_name);
// Writes the whole file, atomically (common/atomic_file.h): a failure never
// leaves a half-written or emptied result file. Throws Error as above, or
// std::bad_alloc.
void CDM_save_results(AtomicFile& result_file, const StressGrid& grid);
void CDM_save_results(const std::string& result_file_name, const StressGrid& grid);

} // namespace tarsel
