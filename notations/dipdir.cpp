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
    check_slip_plunge(slip_plunge);
    Datum d;
    d.dip_direction = dip_direction;
    d.dip = dip;
    d.slip_azimuth = slip_azimuth;
    d.slip_plunge = slip_plunge;
    d.sense = sense;
    if (declination != 0.0) {
        d.dip_direction = turned(d.dip_direction, declination);
        d.slip_azimuth = turned(d.slip_azimuth, declination);
    }
    return d;
}

LineDatum dipdir_line_datum(const std::vector<Value>& v, double declination)
{
    need(v, 5, "dip direction, dip, slip azimuth, slip plunge and sense");
    const double dip_direction = azimuth(v[0].text, "dip direction");
    const double dip = number(v[1].text, "dip");
    const double slip_azimuth = azimuth(v[2].text, "slip azimuth");
    const double slip_plunge = number(v[3].text, "slip plunge");
    const char sense = sense_of(v[4].text);
    check_dip(dip);
    return {dipdir_datum(dip_direction, dip, slip_azimuth, slip_plunge, sense, declination), 5};
}

} // namespace tarsel::notations
