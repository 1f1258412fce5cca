#include "fatal_error.h"

#include "console.h"

#include <ostream>

namespace tarsel {

static std::string without_trailing_blanks(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

FatalError::FatalError(std::string routine_, std::string message_, std::optional<std::int32_t> number_)
    : std::runtime_error(routine_ + ": " + message_), routine(std::move(routine_)), message(std::move(message_)),
      number(number_)
{}

std::string format_fatal_report(const FatalError& error)
{
    // The message line is composed in a 200-character buffer: two blanks,
    // the message, then the number right-aligned in 10 columns.
    std::string buffer = "  " + without_trailing_blanks(error.message);
    if (error.number) {
        std::string digits = std::to_string(*error.number);
        if (digits.size() > 10)
            digits = std::string(10, '*');
        buffer += std::string(10 - digits.size(), ' ') + digits;
    }
    if (buffer.size() > 200)
        buffer.resize(200);
    std::string report = "\n   Error in the subprogram ";
    report.append(without_trailing_blanks(error.routine)).append("\n ");
    report.append(without_trailing_blanks(buffer)).append("\n");
    report.append("   Execution terminated.\n");
    return report;
}

void report_fatal_error(const FatalError& error, LineInput& in, std::ostream& out)
{
    out << format_fatal_report(error);
    in.prompt(" Press Enter to continue.");
    while (auto line = in.next_line())
        if (line->empty())
            break;
    out << std::flush;
}

} // namespace tarsel
