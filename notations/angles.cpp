/*
 * Computes sines and cosines of angles in degrees through one shared quadrant reduction, and adds
 * a declination to an azimuth.
 */
#include "notations/angles.h"

#include "common/geometry.h"

#include <cmath>

namespace tarsel::notations {

namespace {

void sin_cos_d(double degrees, double& s, double& c)
{
    int quadrant = 0;
    // The remainder lies within 45 degrees of zero: 120 gives 30 and quadrant 1, hence s = cos 30,
    // c = -sin 30.
    const double r = std::remquo(degrees, 90.0, &quadrant) / degrees_per_radian;
    const double sr = std::sin(r), cr = std::cos(r);
    // Unsigned masking also handles negative quotients: -90 gives -1, which becomes 3.
    switch (unsigned(quadrant) & 3u) {
    case 0:
        s = sr, c = cr;
        break;
    case 1:
        s = cr, c = -sr;
        break;
    case 2:
        s = -sr, c = -cr;
        break;
    default:
        s = -cr, c = sr;
        break;
    }
}

} // namespace

double sin_d(double degrees)
{
    double s = 0.0, c = 0.0;
    sin_cos_d(degrees, s, c);
    return s;
}

double cos_d(double degrees)
{
    double s = 0.0, c = 0.0;
    sin_cos_d(degrees, s, c);
    return c;
}

double turned(double azimuth, double declination)
{
    return geometry::azimuth_in_turn(azimuth + declination);
}

} // namespace tarsel::notations
