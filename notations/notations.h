// Fault-slip data as geologists write them, read into the one datum the
// inversion takes (datum.h), and checked (checks.h) and written (fdt_writer.h)
// as the data file's; a reader's caller has all three from here.
//
// Each notation has a unit of its own: dipdir, rhr_rake and dipdir_rake
// (rake.h), strike_quadrant_pitch, csv; words.h holds the words they share.
#pragma once

#include "notations/checks.h"
#include "notations/datum.h"
#include "notations/fdt_writer.h"

#include <cstddef>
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

// Reads every datum of a text in a notation, turning each azimuth and strike
// by declination (east positive). Throws Error (stage "read_notation",
// one sentence, and the line where it is known) for a line that cannot be
// read or a value out of range. Empty lines and lines starting with # are
// no data.
std::vector<Datum> read_notation_text(std::string_view text, Notation notation, double declination = 0.0);
// The same for a regular file, a line at a time (at most 64 KiB each).
std::vector<Datum> read_notation_file(const std::string& path, Notation notation, double declination = 0.0);

// The values of a line as written, separated as in the line notations.
std::vector<std::string> value_texts(std::string_view line);

// What follows the first count values of a line, the values separated as
// in the line notations (blanks, or a comma with blanks beside it); empty
// when the line holds fewer.
std::string remark_after_values(std::string_view line, std::size_t count);

} // namespace tarsel::notations
