// Within notations/ only: angles in degrees, as the notations write them.
#pragma once

#include <numbers>

namespace tarsel::notations {

inline constexpr double degrees_per_radian = 180.0 / std::numbers::pi;

// The sine and cosine of an angle in degrees, exact at multiples of 90
// degrees, so that a rake of 180 on a vertical plane gives a horizontal
// line, not one a rounding tilts to its other end.
double sin_d(double degrees);
double cos_d(double degrees);

// An azimuth turned by a declination (east positive), 0 to 360.
double turned(double azimuth, double declination);

} // namespace tarsel::notations
