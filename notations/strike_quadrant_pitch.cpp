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

bool is_sense(std::string_view text)
{
    return sense_letter(unquoted(text)).has_value();
}

} // namespace

QuadrantPlane quadrant_plane(const QuadrantFields& f)
{
    const double strike = strike_of(f.strike);
    auto [dip_text, side_text] = number_and_letters(f.dip, "dip");
    if (side_text.empty())
        side_text = f.side;
    if (side_text.empty())
        fail("the dip \"" + printable(dip_text) + "\" has no letter of the side the plane dips to",
             ErrorKind::missing_value);
    const double dip = number(dip_text, "dip");
    check_dip(dip);
    const std::optional<double> dip_direction = dip_direction_of_side(strike, side_of(side_text, "dip side"));
    if (!dip_direction)
        fail("the dip side " + std::string(side_text) + " does not tell which way a plane striking " + shown(strike) +
             " dips");
    return {strike, *dip_direction, dip};
}

Datum strike_quadrant_pitch_datum(const QuadrantFields& f, double declination)
{
    const QuadrantPlane plane = quadrant_plane(f);
    const double strike = plane.strike, dip = plane.dip;
    const std::optional<double> dip_direction = plane.dip_direction;
    auto [pitch_text, end_text] = number_and_letters(f.pitch, "pitch");
    if (end_text.empty())
        end_text = f.end;
    Lineation line;
    if (end_text.empty()) {
        // The classic tables give the lineation's azimuth where a pitch has
        // no letter.
        const double trend = number(pitch_text, "lineation azimuth");
        check_azimuth(trend, "lineation azimuth");
        line = lineation_of_trend(*dip_direction, dip, trend);
    } else {
        const double pitch = number(pitch_text, "pitch");
        check_range(pitch, 0.0, 90.0, "pitch");
        const std::optional<Lineation> l =
            lineation_of_pitch(*dip_direction, dip, pitch, side_of(end_text, "pitch end"));
        if (!l)
            fail("the pitch end " + std::string(end_text) + " names neither end of a plane striking " + shown(strike));
        line = *l;
    }
    Datum d;
    d.dip_direction = turned(*dip_direction, declination);
    d.dip = dip;
    d.slip_azimuth = turned(line.trend, declination);
    d.slip_plunge = line.plunge;
    d.sense = f.sense;
    return d;
}

LineDatum strike_quadrant_pitch_line_datum(const std::vector<Value>& v, double declination)
{
    QuadrantFields f;
    std::size_t i = 0;
    f.strike = value_at(v, i++, "strike", layout);
    f.dip = value_at(v, i++, "dip", layout);
    // The side's letter written apart from the dip, or left empty.
    if (number_and_letters(f.dip, "dip").second.empty() && i < v.size()) {
        if (v[i].text.empty())
            missing("dip side");
        if (is_compass(v[i].text))
            f.side = v[i++].text;
    }
    f.pitch = value_at(v, i++, "pitch", layout);
    // A separate letter after the pitch is its end only when a sense (or
    // an empty field where the sense belongs) follows it; otherwise it is
    // the sense itself.
    if (number_and_letters(f.pitch, "pitch").second.empty() && i + 1 < v.size() && is_compass(v[i].text) &&
        (v[i + 1].text.empty() || is_sense(v[i + 1].text)))
        f.end = v[i++].text;
    else if (i + 1 < v.size() && v[i].text.empty() && is_sense(v[i + 1].text))
        missing("pitch end");
    f.sense = sense_of(value_at(v, i++, "sense", layout));
    return {strike_quadrant_pitch_datum(f, declination), i};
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
