// What the reports record of the run, so that a result can be made again:
// the program and its version, the notation, the declination and every
// option, as JSON members; and the per-datum CSV's columns that join each
// datum back to the data file.
#pragma once

#include "command_line/command_line.h"
#include "notations/datum.h"

#include <string>
#include <vector>

namespace tarsel {

// {"name", "version"} as a JSON text, its lines after the first indented
// by indent.
std::string program_json(int indent);
// The notation, the declination and every option of the run (a name not
// given is null) as a JSON object's text, indented as program_json.
std::string options_json(const CommandLine& c, int indent);

// The cells after today's columns of the per-datum CSV, the header's
// first: site, remark, then each value as the data file wrote it, named
// read_FIELD by the data's notation (value_field_names). A value that is
// a number is written to two places, never -0; one with letters (61S,
// N43W, a sense word) as written; a field holding a comma or a quote is
// quoted.
std::vector<std::string> data_columns(const std::vector<notations::Datum>& data);

} // namespace tarsel
