// What the reports record of the run, so that a result can be made again:
// the program and its version, the notation, the declination and every
// option, as JSON members.
#pragma once

#include "command_line/command_line.h"

#include <string>

namespace tarsel {

// {"name", "version"} as a JSON text, its lines after the first indented
// by indent.
std::string program_json(int indent);
// The notation, the declination and every option of the run (a name not
// given is null) as a JSON object's text, indented as program_json.
std::string options_json(const CommandLine& c, int indent);

} // namespace tarsel
