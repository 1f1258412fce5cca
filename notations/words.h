// The words the notations share: senses, compass letters and quadrant
// bearings, in any case.
#pragma once

#include <optional>
#include <string_view>

namespace tarsel::notations {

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

} // namespace tarsel::notations
