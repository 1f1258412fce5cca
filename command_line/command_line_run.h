// Running Tarsel from its command line: each data file inverted to its own
// result file, the answer reported, in text on standard output and, when
// asked, as JSON and CSV.
#pragma once

#include "command_line/command_line.h"

#include <iosfwd>

namespace tarsel {

// The exit status: 0 when every data file gave its results, 1 when any
// failed, 2 when the outputs asked for cannot be (a name used twice, an
// output that is a data file of the run). Errors go to err, one line each,
// naming the file and, for a data error, the line; progress goes to err
// when it is a terminal (progress true).
int run_command_line(const CommandLine& command, std::ostream& out, std::ostream& err, bool progress);

} // namespace tarsel
