// The checks of read data, whatever their notation.
#pragma once

#include "notations/datum.h"

#include <vector>

namespace tarsel::notations {

// Throws Error (stage "read_notation", with the datum's line) for a value
// out of range (a dip outside 0 to 90, a plunge outside -90 to 90, an
// azimuth outside -360 to 360); warns of a lineation more than 10 degrees
// off its plane and of a sense that decides nothing reliable (D or S within
// 10 degrees of the dip line, N or R within 10 degrees of the strike).
std::vector<Warning> check_data(const std::vector<Datum>& data);

} // namespace tarsel::notations
