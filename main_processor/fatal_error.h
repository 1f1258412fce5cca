// How the console program's run ends after a failure: the report of an
// Error that names the routine at fault, a message and, where it applies,
// the number of the datum at fault, then a pause until Enter.
#pragma once

#include "common/error.h"

#include <iosfwd>
#include <string>

namespace tarsel {

class LineInput;

// The four lines of the report (an empty line, the routine, the message with
// its number right-aligned in 10 columns, "Execution terminated."), each
// ended by a line feed.
std::string format_fatal_report(const Error& error);

// Writes the report, the error's detail (if any) on err, and pauses until an
// empty line or the end of input.
void report_fatal_error(const Error& error, LineInput& in, std::ostream& out, std::ostream& err);

// The exit status of a run that ended in a fatal error report.
inline constexpr int exit_fatal = 1;

} // namespace tarsel
