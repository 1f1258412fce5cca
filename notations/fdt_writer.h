// Data written in the data file's own notation.
#pragma once

#include "notations/datum.h"

#include <string>
#include <vector>

namespace tarsel::notations {

// The data in the data file's own notation, one line each, the remark after
// the fifth value; angles to 4 decimals at most.
std::string fdt_text(const std::vector<Datum>& data);

} // namespace tarsel::notations
