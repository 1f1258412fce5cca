/*
 * Holds angles to closed ranges, each check going through check_range, which fails with the value
 * and both limits in its sentence.
 */
#include "notations/ranges.h"

#include "notations/lexing.h"

#include <string>

namespace tarsel::notations {

void check_range(double value, double low, double high, const char* what)
{
    // Negated as a whole so that a NaN, which compares false with both limits, fails too; the
    // limits themselves pass.
    if (!(value >= low && value <= high))
        fail(std::string("the ") + what + " " + shown(value) + " is outside " + shown(low) + " to " + shown(high));
}

void check_azimuth(double value, const char* what)
{
    check_range(value, -360.0, 360.0, what);
}

void check_dip(double dip)
{
    check_range(dip, 0.0, 90.0, "dip");
}

void check_slip_plunge(double plunge)
{
    check_range(plunge, -90.0, 90.0, "slip plunge");
}

void check_rake(double rake)
{
    check_range(rake, -180.0, 180.0, "rake");
}

double azimuth(std::string_view text, const char* what)
{
    const double a = number(text, what);
    check_azimuth(a, what);
    return a;
}

} // namespace tarsel::notations
