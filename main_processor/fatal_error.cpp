#include "fatal_error.h"

#include "console.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <ostream>

namespace tarsel {

// The number the report's message line ends with: the datum's ordinal, or
// for a line too long the line's, held as the report always held it.
static std::optional<std::int32_t> reported_number(const Error& error)
{
    if (error.kind == ErrorKind::line_too_long && error.line)
        return std::int32_t(std::min<std::int64_t>(*error.line, INT32_MAX));
    return error.datum;
}

static std::string without_trailing_blanks(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string format_fatal_report(const Error& error)
{
    // Compatibility: scripts read this report; its layout stays as it always was.
    // The message line is composed in a 200-character buffer: two blanks,
    // the message, then the number right-aligned in 10 columns.
    std::string buffer = "  " + without_trailing_blanks(error.message);
    if (const std::optional<std::int32_t> number = reported_number(error)) {
        std::string digits = std::to_string(*number);
        if (digits.size() > 10)
            digits = std::string(10, '*');
        buffer += std::string(10 - digits.size(), ' ') + digits;
    }
    if (buffer.size() > 200)
        buffer.resize(200);
    std::string report = "\n   Error in the subprogram ";
    report.append(without_trailing_blanks(error.stage)).append("\n ");
    report.append(without_trailing_blanks(buffer)).append("\n");
    report.append("   Execution terminated.\n");
    return report;
}

void report_fatal_error(const Error& error, LineInput& in, std::ostream& out, std::ostream& err)
{
    out << format_fatal_report(error) << std::flush;
    // The report's own texts stay as they are; the system's reason, when
    // there is one, goes beside them.
    if (!error.detail.empty())
        err << error.detail << "\n" << std::flush;
    in.prompt(" Press Enter to continue.");
    while (auto line = in.next_line())
        if (line->empty())
            break;
    out << std::flush;
}

} // namespace tarsel
