// Fault-slip data as geologists write them, read into the one datum the
// inversion takes, and checked.
//
// Notation: degrees throughout; azimuths and strikes clockwise from north;
// dips and plunges below the horizontal, downward positive; frame x east,
// y north, z up (common/geometry.h). The datum is the data file's own:
// dip direction, dip, the lineation's azimuth and plunge, and a sense
// letter N, R, D or S which, with the lineation, gives the hanging wall's
// slip (N: down the lineation; R: up it; D and S: the end that keeps the
// hanging wall's movement clockwise, resp. anticlockwise, of the dip
// direction).
//
// The rake is Aki and Richards': measured in the plane from the strike
// direction of the right-hand rule (the plane dips to its right), -180 to
// 180, positive reverse, negative normal, 0 sinistral, 180 dextral. The
// pitch is the acute angle in the plane from the strike end named by its
// letter to the lineation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::notations {

enum class Notation {
    dipdir,                // dip direction, dip, slip azimuth, slip plunge, sense
    rhr_rake,              // strike (right-hand rule), dip, rake
    dipdir_rake,           // dip direction, dip, rake
    strike_quadrant_pitch, // strike or quadrant bearing, dip and side, pitch and strike end, sense
    csv,                   // a header row naming the columns
};

// The names the command line takes, in one line.
inline constexpr const char* notation_names = "dipdir, rhr-rake, dipdir-rake, strike-quadrant-pitch, csv";
// The notation of a name of notation_names; nothing for any other.
std::optional<Notation> notation_named(std::string_view name);

struct Datum {
    double dip_direction = 0.0, dip = 0.0;
    double slip_azimuth = 0.0, slip_plunge = 0.0;
    char sense = 'N';      // N, R, D or S
    std::int64_t line = 0; // in the file, from 1
    std::string remark;    // what followed the datum's values on its line
};

struct Warning {
    std::int64_t line = 0;
    std::string text; // without the file and line
};

// The letter of a sense word: N, normal, R, reverse, thrust, inverse, D,
// dextral, S, sinistral, in any case; nothing for any other word.
std::optional<char> sense_letter(std::string_view word);
// The azimuth of a compass letter pair: N, NE, E, SE, S, SW, W, NW in any
// case; nothing for any other text.
std::optional<double> compass_azimuth(std::string_view letters);
// The azimuth of a quadrant bearing such as N30E (30) or S45W (225), the
// angle 0 to 90; nothing when the text is none, and Error ("read_notation")
// for an angle over 90.
std::optional<double> quadrant_bearing(std::string_view text);

// The datum of a plane given by its right-hand-rule strike and its dip and
// of a rake: the lineation at its lower end, the sense letter chosen by the
// larger of the dip-slip (|sin rake|) and strike-slip (|cos rake|) parts.
Datum datum_of_rake(double strike, double dip, double rake);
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

// Reads every datum of a text in a notation, turning each azimuth and strike
// by declination (east positive). Throws Error (routine "read_notation",
// one sentence, and the line where it is known) for a line that cannot be
// read or a value out of range. Empty lines and lines starting with # are
// no data.
std::vector<Datum> read_notation_text(std::string_view text, Notation notation, double declination = 0.0);
// The same for a regular file, a line at a time (at most 64 KiB each).
std::vector<Datum> read_notation_file(const std::string& path, Notation notation, double declination = 0.0);

// What follows the first count values of a line, the values separated as
// in the line notations (blanks, or a comma with blanks beside it); empty
// when the line holds fewer.
std::string remark_after_values(std::string_view line, std::size_t count);

// Throws Error as above for a value out of range (a dip outside 0 to 90, a
// plunge outside -90 to 90, an azimuth outside -360 to 360); warns of a
// lineation more than 10 degrees off its plane and of a sense that decides
// nothing reliable (D or S within 10 degrees of the dip line, N or R within
// 10 degrees of the strike).
std::vector<Warning> check_data(const std::vector<Datum>& data);

// The data in the data file's own notation, one line each, the remark after
// the fifth value; angles to 4 decimals at most.
std::string fdt_text(const std::vector<Datum>& data);

} // namespace tarsel::notations
