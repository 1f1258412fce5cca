// The CDM result file: one fixed-width line per grid point in rank order,
// worst first. Each line is 24 characters and CR LF: sigma1 azimuth (3) and
// plunge (3), sigma3 azimuth (4) and plunge (3) in whole degrees with every
// axis turned to point downward, ten times the stress ratio (3) and the
// shifted fitness (8).
#pragma once

#include "stress_grid.h"

#include <string>

namespace tarsel {

inline constexpr int cdm_line_length = 24;

// Whole degrees of an angle in radians, halves away from zero.
long long radians_to_whole_degrees(float radians);
// The 24 characters of one line (without the line end).
std::string format_cdm_line(const StressGridPoint& point);
// Writes the whole file. It goes to a temporary file beside the target first
// and replaces the target only when every line and the close succeeded, so a
// failure never leaves a half-written or emptied result file. Throws
// FatalError ("CDM_save_results", "File I/O error").
void CDM_save_results(const std::string& result_file_name, const StressGrid& grid);

} // namespace tarsel
