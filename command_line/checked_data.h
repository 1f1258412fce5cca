// A data file as the command line reads it: in its notation, each azimuth
// turned by the declination, every datum checked.
#pragma once

#include "command_line/command_line.h"
#include "notations/notations.h"

#include <string>

namespace tarsel {

// The data file read as the command line asks (--format, --declination),
// its remarks kept for --convert, and checked. Throws Error when it cannot
// be read or holds no datum.
notations::DataSet read_checked(const CommandLine& c, const std::string& file);

} // namespace tarsel
