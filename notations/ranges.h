// Within notations/ only: the ranges a datum's values must lie in, checked
// where each notation reads them and again by check_data.
#pragma once

#include <string_view>

namespace tarsel::notations {

// Fails unless low <= value <= high, naming the value what.
void check_range(double value, double low, double high, const char* what);
// -360 to 360, a dip direction, a strike or a lineation's azimuth.
void check_azimuth(double value, const char* what);
// 0 to 90.
void check_dip(double dip);
// -90 to 90.
void check_slip_plunge(double plunge);
// -180 to 180.
void check_rake(double rake);

// The number of an azimuth named what, checked.
double azimuth(std::string_view text, const char* what);

} // namespace tarsel::notations
