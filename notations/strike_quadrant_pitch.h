// The geometry of the strike-quadrant-pitch notation: a plane by its strike
// and the side it dips to, a lineation by its pitch or its trend.
//
// The pitch is the acute angle in the plane from the strike end named by its
// letter to the lineation.
#pragma once

#include <optional>

namespace tarsel::notations {

// The dip direction of a plane of that strike (either end) on the side of
// the azimuth side; nothing when side lies along the strike.
std::optional<double> dip_direction_of_side(double strike, double side);
// The lineation in the plane at pitch from the strike end nearest the
// azimuth end (its lower end); nothing when end lies across the strike.
struct Lineation {
    double trend = 0.0, plunge = 0.0;
};
std::optional<Lineation> lineation_of_pitch(double dip_direction, double dip, double pitch, double end);
// The line of the plane whose horizontal projection has that trend, at its
// lower end.
Lineation lineation_of_trend(double dip_direction, double dip, double trend);

} // namespace tarsel::notations
