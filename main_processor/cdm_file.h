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

// The six integers of one line.
struct CdmFields {
    long long sigma1_azimuth, sigma1_plunge, sigma3_azimuth, sigma3_plunge;
    long long phi_tenths, fitness;
};

// Whole degrees of an angle in radians, halves away from zero.
long long radians_to_whole_degrees(float radians);
// A grid point's fields, its axes turned to point downward.
CdmFields cdm_fields_of(const StressGridPoint& point);
// The 24 characters of one line (without the line end); a value too wide
// for its field is written as asterisks.
std::string format_cdm_line(const CdmFields& fields);
// Writes the whole file. It goes to a temporary file beside the target first
// and replaces the target only when every line and the close succeeded, so a
// failure never leaves a half-written or emptied result file. Throws
// FatalError ("CDM_save_results", "File I/O error").
void CDM_save_results(const std::string& result_file_name, const StressGrid& grid);

} // namespace tarsel
