// strike-quadrant-pitch, as the classic tables write it: a strike (or a
// quadrant bearing), the dip with the side it dips to, the pitch with the
// strike end it is measured from (or a lineation azimuth), the sense.
#include "notations/strike_quadrant_pitch.h"

#include "common/error.h"
#include "common/geometry.h"
#include "notations/angles.h"
#include "notations/lexing.h"
#include "notations/ranges.h"
#include "notations/readers.h"
#include "notations/words.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::notations {

namespace {

// A letter within this cosine of the strike's normal tells no side or end.
constexpr double across = 1e-6;

const char* const layout = "strike, dip with its side, pitch with its strike end, and sense";

double strike_of(std::string_view text)
{
    if (const std::optional<double> q = quadrant_bearing(text))
        return *q;
    return azimuth(text, "strike");
}

double side_of(std::string_view letters, const char* what)
{
    const std::optional<double> a = compass_azimuth(letters);
    if (!a)
        fail(std::string("the ") + what + " letter \"" + printable(letters) +
             "\" is none of N, NE, E, SE, S, SW, W, NW");
    return *a;
}

bool is_compass(std::string_view text)
{
    return compass_azimuth(text).has_value();
}

struct Plane {
    double strike = 0.0, dip = 0.0, side = 0.0;
    std::string_view side_text;
};

// The strike, and the dip with its side letter written after it or as the
// next value; i is the next value to read.
Plane plane_of(const std::vector<Value>& v, std::size_t& i)
{
    Plane p;
    p.strike = strike_of(v[i++].text);
    auto [dip_text, side_text] = number_and_letters(v[i++].text, "dip");
    if (side_text.empty() && i < v.size() && is_compass(v[i].text))
        side_text = v[i++].text;
    if (side_text.empty())
        fail("the dip \"" + printable(dip_text) + "\" has no letter of the side the plane dips to");
    p.dip = number(dip_text, "dip");
    check_dip(p.dip);
    p.side = side_of(side_text, "dip side");
    p.side_text = side_text;
    return p;
}

struct Pitch {
    double value = 0.0;
    std::string_view end_text; // none: the value is a lineation azimuth
    char sense = 'N';
};

// The pitch with its end letter, and the sense; i is the next value to read.
Pitch pitch_of(const std::vector<Value>& v, std::size_t& i)
{
    need(v, i + 2, layout);
    Pitch p;
    const auto [text, end_text] = number_and_letters(v[i++].text, "pitch");
    p.end_text = end_text;
    // A separate letter after the pitch is its end only when a sense
    // follows it; otherwise it is the sense itself.
    if (p.end_text.empty() && i + 1 < v.size() && is_compass(v[i].text) && sense_letter(v[i + 1].text))
        p.end_text = v[i++].text;
    need(v, i + 1, layout);
    p.sense = sense_of(v[i++].text);
    p.value = number(text, p.end_text.empty() ? "lineation azimuth" : "pitch");
    return p;
}

Lineation lineation_of(const Plane& plane, double dip_direction, const Pitch& pitch)
{
    if (pitch.end_text.empty()) {
        // The classic tables give the lineation's azimuth where a pitch has
        // no letter.
        check_azimuth(pitch.value, "lineation azimuth");
        return lineation_of_trend(dip_direction, plane.dip, pitch.value);
    }
    check_range(pitch.value, 0.0, 90.0, "pitch");
    const std::optional<Lineation> l =
        lineation_of_pitch(dip_direction, plane.dip, pitch.value, side_of(pitch.end_text, "pitch end"));
    if (!l)
        fail("the pitch end " + std::string(pitch.end_text) + " names neither end of a plane striking " +
             shown(plane.strike));
    return *l;
}

} // namespace

LineDatum strike_quadrant_pitch_line_datum(const std::vector<Value>& v, double declination)
{
    need(v, 4, layout);
    std::size_t i = 0;
    const Plane plane = plane_of(v, i);
    const Pitch pitch = pitch_of(v, i);
    const std::optional<double> dip_direction = dip_direction_of_side(plane.strike, plane.side);
    if (!dip_direction)
        fail("the dip side " + std::string(plane.side_text) + " does not tell which way a plane striking " +
             shown(plane.strike) + " dips");
    const Lineation line = lineation_of(plane, *dip_direction, pitch);
    Datum d;
    d.dip_direction = turned(*dip_direction, declination);
    d.dip = plane.dip;
    d.slip_azimuth = turned(line.trend, declination);
    d.slip_plunge = line.plunge;
    d.sense = pitch.sense;
    return {d, i};
}

std::optional<double> dip_direction_of_side(double strike, double side)
{
    const double c = cos_d(strike + 90.0 - side);
    if (std::fabs(c) < across)
        return std::nullopt;
    return geometry::azimuth_in_turn(c > 0.0 ? strike + 90.0 : strike - 90.0);
}

std::optional<Lineation> lineation_of_pitch(double dip_direction, double dip, double pitch, double end)
{
    const double strike = dip_direction - 90.0;
    const double c = cos_d(strike - end);
    if (std::fabs(c) < across)
        return std::nullopt;
    const geometry::Vector along = geometry::unit_vector({c > 0.0 ? strike : strike + 180.0, 0.0});
    const geometry::Vector down_dip = geometry::unit_vector({dip_direction, dip});
    const geometry::TrendPlunge l = geometry::axis_of(cos_d(pitch) * along + sin_d(pitch) * down_dip);
    return Lineation{l.trend, l.plunge};
}

Lineation lineation_of_trend(double dip_direction, double dip, double trend)
{
    const double plunge = std::atan2(sin_d(dip) * cos_d(trend - dip_direction), cos_d(dip)) * degrees_per_radian;
    if (plunge < 0.0)
        return {geometry::azimuth_in_turn(trend + 180.0), -plunge};
    return {geometry::azimuth_in_turn(trend), plunge};
}

} // namespace tarsel::notations
