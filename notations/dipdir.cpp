// The data file's own notation: dip direction, dip, slip azimuth, slip
// plunge, sense.
#include "notations/angles.h"
#include "notations/lexing.h"
#include "notations/ranges.h"
#include "notations/readers.h"

#include <vector>

namespace tarsel::notations {

Datum dipdir_datum(double dip_direction, double dip, double slip_azimuth, double slip_plunge, char sense,
                   double declination)
{
    // Only the plunge is checked here; the dip and the azimuths are taken as given, so a caller
    // checks them first.
    check_slip_plunge(slip_plunge);
    Datum d;
    d.dip_direction = dip_direction;
    d.dip = dip;
    d.slip_azimuth = slip_azimuth;
    d.slip_plunge = slip_plunge;
    d.sense = sense;
    // Without a declination the azimuths stay as written, -30 included; turned would bring them
    // into 0 to 360, so a declination of 10 makes that one 340.
    if (declination != 0.0) {
        d.dip_direction = turned(d.dip_direction, declination);
        d.slip_azimuth = turned(d.slip_azimuth, declination);
    }
    return d;
}

LineDatum dipdir_line_datum(const std::vector<Value>& v, double declination)
{
    const char* const layout = "dip direction, dip, slip azimuth, slip plunge and sense";
    const double dip_direction = azimuth(value_at(v, 0, "dip direction", layout), "dip direction");
    const double dip = number(value_at(v, 1, "dip", layout), "dip");
    const double slip_azimuth = azimuth(value_at(v, 2, "slip azimuth", layout), "slip azimuth");
    const double slip_plunge = number(value_at(v, 3, "slip plunge", layout), "slip plunge");
    const char sense = sense_of(value_at(v, 4, "sense", layout));
    // Needed before the call, since dipdir_datum does not look at the dip's range.
    check_dip(dip);
    // The 5 matches the values taken above, v[0] to v[4].
    return {dipdir_datum(dip_direction, dip, slip_azimuth, slip_plunge, sense, declination), 5};
}

} // namespace tarsel::notations
