// The one line a data file's error is told in, by either program: the
// file, and for a data error its line, then what was wrong.
#pragma once

#include "common/error.h"

#include <string>

namespace tarsel {

// A data error as a line of the file; anything else as the error says it.
std::string error_line(const std::string& data_file, const Error& e);

} // namespace tarsel
