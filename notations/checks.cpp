#include "notations/checks.h"

#include "common/error.h"
#include "common/geometry.h"
#include "notations/ranges.h"

#include <cstdio>
#include <string>

namespace tarsel::notations {

namespace geo = tarsel::geometry;

namespace {

std::string angle_text(double a)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", a);
    return text;
}

void check_ranges(const Datum& d)
{
    try {
        check_azimuth(d.dip_direction, "dip direction");
        check_dip(d.dip);
        check_azimuth(d.slip_azimuth, "slip azimuth");
        check_slip_plunge(d.slip_plunge);
    } catch (Error& e) {
        e.line = d.line;
        throw;
    }
}

const char* sense_word(char sense)
{
    return sense == 'D' ? "dextral" : sense == 'S' ? "sinistral" : sense == 'R' ? "reverse" : "normal";
}

// A strike-slip sense says nothing on a lineation near the dip line, a
// dip-slip one nothing near the strike.
void check_sense(const Datum& d, const geo::Vector& in_plane, std::vector<Warning>& warnings)
{
    const double from_strike = geo::angle_between_lines(in_plane, geo::unit_vector({d.dip_direction - 90.0, 0.0}));
    const bool strike_slip = d.sense == 'D' || d.sense == 'S';
    const std::string sense = std::string("a ") + sense_word(d.sense) + " sense on a lineation ";
    if (strike_slip && from_strike > 80.0)
        warnings.push_back(
            {d.line, sense + angle_text(90.0 - from_strike) + " degrees from the dip line decides nothing reliable"});
    // A sense written +1 or -1 names the lineation's end the hanging wall
    // moved to, not a dip slip: near the strike it decides as well as anywhere.
    if (!strike_slip && !d.sense_signed && from_strike < 10.0)
        warnings.push_back(
            {d.line, sense + angle_text(from_strike) + " degrees from the strike decides nothing reliable"});
}

void check_datum(const Datum& d, std::vector<Warning>& warnings)
{
    check_ranges(d);
    const geo::Vector pole = geo::downward_pole({d.dip_direction, d.dip});
    const geo::Vector line = geo::unit_vector({d.slip_azimuth, d.slip_plunge});
    const double off = 90.0 - geo::angle_between_lines(pole, line);
    if (off > 10.0)
        warnings.push_back({d.line, "the lineation lies " + angle_text(off) +
                                        " degrees off its plane (the misfit is measured to it as written)"});
    // The strike is undefined on a horizontal plane, and a lineation along
    // the pole has no direction in the plane.
    const geo::Vector in_plane = line - geo::dot(line, pole) * pole;
    if (d.dip <= 0.0 || geo::length(in_plane) < 1e-9)
        return;
    check_sense(d, in_plane, warnings);
}

} // namespace

std::vector<Warning> check_data(const std::vector<Datum>& data)
{
    std::vector<Warning> warnings;
    for (const Datum& d : data)
        check_datum(d, warnings);
    return warnings;
}

} // namespace tarsel::notations
