// Loading a CDM result file into the entry table of a NetState.
//
// A CDM result file holds one line per grid point, six blank-separated numbers:
// sigma1 azimuth and plunge, sigma3 azimuth and plunge (degrees), ten times the
// stress ratio, and the fitness.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net_state.h"

namespace tarsel::ip {

// One field taken off a line, with whether it was a valid decimal number and
// whether it was the line's last (no blank after it).
struct CdmField {
    float value = 0;
    bool valid = false;
    bool last = false;
};

// Takes the next field off the front of rest: the text up to the first blank
// (code 32; a tab does not separate). When a blank was found, rest becomes the
// text after it without blanks and control characters at either end; when not,
// rest is left as it was, so a further call takes the same last field again.
// Valid fields are decimal numbers whose exponent letter is E or e
// (common/decimal_number.h): the whole field is the number and its value fits
// a float32.
CdmField NextField(std::string_view& rest);

// Reads line k (from 1) into Entries[k - 1] and widens the fitness extremes.
// Field 5 (stress ratio in tenths) and field 6 (fitness) are rounded halves to
// even and keep their lowest 8 and 32 bits. Throws Error "Format error at line
// #k" (shown as a message) when one of the six fields is not a number or is
// missing; the fields stored before the bad one keep their new values and the
// extremes are not updated.
void ParseCdmLine(NetState& state, std::uint32_t k, std::string_view line);

// The names of the three pictures of a CDM file.
struct PictureNames {
    std::string hue, sat, hsv;
};
// The CDM file's name with its extension (the last point of the file-name
// part and what follows) replaced by "_hue.bmp", "_sat.bmp" and "_hsv.png".
PictureNames picture_names(const std::string& cdm_file_name);
// HueFileName, SatFileName and HsvFileName from CdmFileName (picture_names).
void MakePictureNames(NetState& state);

// Reads the CDM file file_name (already chosen by the user) into state and
// sets the names. Only a regular file is read, a line at a time (a line over
// 64 KiB is an error naming it), and no further than the table holds. Throws Error, shown as a message, when a line is
// malformed (EntryCount is then the number of lines read before it) or when the file has more lines than the table
// holds (nothing is read); throws Error, shown as an error, when the file cannot be read or when all its fitness values
// are equal so that the saturation scale has no range. The names are left unchanged in every failure, and the entry bar
// is back at 0 after every pass over the lines.
void LoadCdmFile(NetState& state, const std::string& file_name, OpenCommandView& view);

} // namespace tarsel::ip
