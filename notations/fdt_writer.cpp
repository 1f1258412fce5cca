#include "notations/fdt_writer.h"

#include <cstdio>

namespace tarsel::notations {

namespace {

// To 4 decimals, without the zeros after the last digit that counts and
// without a negative zero.
std::string value_text(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", v);
    std::string s = text;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? std::string("0") : s;
}

} // namespace

std::string fdt_text(const std::vector<Datum>& data)
{
    std::string text;
    for (const Datum& d : data) {
        text += value_text(d.dip_direction) + " " + value_text(d.dip) + " " + value_text(d.slip_azimuth) + " " +
                value_text(d.slip_plunge) + " " + d.sense;
        if (!d.remark.empty())
            text += " " + d.remark;
        text += "\n";
    }
    return text;
}

} // namespace tarsel::notations
