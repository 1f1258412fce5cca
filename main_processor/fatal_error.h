// How the main processor fails once a run has started: one error type that
// names the routine at fault, a message and, where it applies, the number of
// the datum at fault.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>

namespace tarsel {

class LineInput;

class FatalError : public std::runtime_error {
public:
    FatalError(std::string routine, std::string message, std::optional<std::int32_t> number = std::nullopt);

    std::string routine;
    std::string message;
    std::optional<std::int32_t> number;
};

// The four lines of the report (an empty line, the routine, the message with
// its number right-aligned in 10 columns, "Execution terminated."), each
// ended by a line feed.
std::string format_fatal_report(const FatalError& error);

// Writes the report and pauses until an empty line or the end of input.
void report_fatal_error(const FatalError& error, LineInput& in, std::ostream& out);

// The exit status of a run that ended in a fatal error report.
inline constexpr int EXIT_FATAL = 1;

} // namespace tarsel
