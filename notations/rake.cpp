#include "notations/rake.h"

#include "common/geometry.h"
#include "notations/angles.h"
#include "notations/lexing.h"
#include "notations/ranges.h"
#include "notations/readers.h"

#include <cmath>
#include <string_view>

namespace tarsel::notations {

Datum datum_of_rake(double strike, double dip, double rake)
{
    // Aki and Richards' slip vector of the hanging wall in (north, east,
    // down), written in the frame (east, north, up).
    const double sr = sin_d(rake), cr = cos_d(rake), ss = sin_d(strike), cs = cos_d(strike);
    const double sd = sin_d(dip), cd = cos_d(dip);
    const double north = cr * cs + sr * cd * ss;
    const double east = cr * ss - sr * cd * cs;
    const double down = -sr * sd;
    const geometry::TrendPlunge line = geometry::axis_of({east, north, -down});
    Datum d;
    d.dip_direction = geometry::azimuth_in_turn(strike + 90.0);
    d.dip = dip;
    d.slip_azimuth = line.trend;
    d.slip_plunge = line.plunge;
    if (std::fabs(sr) >= std::fabs(cr))
        d.sense = sr > 0.0 ? 'R' : 'N';
    else
        d.sense = cr > 0.0 ? 'S' : 'D';
    // A horizontal line (on a horizontal plane) keeps the end the slip
    // points to, which a reverse sense turns over.
    if (d.sense == 'R' && line.plunge == 0.0)
        d.slip_azimuth = geometry::azimuth_in_turn(line.trend + 180.0);
    return d;
}

Datum rake_datum(double strike, double dip, double rake, double declination)
{
    check_rake(rake);
    return datum_of_rake(turned(strike, declination), dip, rake);
}

Datum rake_datum(double strike, std::string_view dip_text, std::string_view rake_text, double declination)
{
    const double dip = number(dip_text, "dip");
    check_dip(dip);
    return rake_datum(strike, dip, number(rake_text, "rake"), declination);
}

} // namespace tarsel::notations
