// A data file as the command line reads it: in its notation, each azimuth
// turned by the declination, every datum checked.
#pragma once

#include "command_line/command_line.h"
#include "fault_data.h"
#include "notations/notations.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarsel {

struct CheckedData {
    FaultSlipData data;
    std::vector<std::int64_t> lines;
    std::vector<notations::Datum> canonical;
    std::vector<notations::Warning> warnings;
};

// The data file read as the command line asks (--format, --declination),
// its remarks kept for --convert. Throws Error when it cannot be read or
// holds no datum.
CheckedData read_checked(const CommandLine& c, const std::string& file);

} // namespace tarsel
