// The one error type of the toolkit.
//
// Every failure the user is told about travels as an Error, thrown where it
// is found and caught once per program, which picks how to show it:
// - the console program's run ends in its fatal error report, which names the
//   routine that failed, the message and, where it applies, the number of the
//   datum at fault;
// - the picture program shows its own simple messages ("Format error at line
//   #12", "File RBW.bmp not found.") in a plain message box and everything
//   else that ends a command as an error;
// - a detail, when there is one, is the system's reason for a failed file
//   operation with the file's name, told on a line of its own.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace tarsel {

// How the picture program shows an error.
enum class Shown {
    as_error,  // an error that ended the command
    as_message // one of the program's own simple messages
};

class Error : public std::runtime_error {
public:
    // A failure of the console program's run, in its report's terms.
    Error(std::string routine, std::string message, std::optional<std::int32_t> number = std::nullopt);
    // One sentence for the user.
    explicit Error(std::string message, Shown shown = Shown::as_error);

    std::string routine; // empty outside the console program's run
    std::string message;
    std::optional<std::int32_t> number;
    // The line of the file at fault, where it is known.
    std::optional<std::int64_t> line;
    Shown shown = Shown::as_error;
    // The system's reason, with the file's name; empty when there is none.
    std::string detail;
    // Where the message is one of the console program's fixed texts, what
    // exactly was wrong, as a clause a one-line message may end with (`the
    // dip "2O" is no number`); empty when the message says it all.
    std::string reason;
};

// Bytes read from a file as a message line may show them: each control
// byte, and each byte that is no part of a UTF-8 character, as \xHH, so
// that no data file can move the terminal's cursor, change its colours or
// cut the line. Printable ASCII and UTF-8 characters stay as they are.
std::string printable(std::string_view text);

// The console program's report of memory that could not be had in a stage.
Error memory_error(std::string routine);

// Runs work(); memory that cannot be had inside it becomes the "Memory
// allocation error" report of the stage named routine.
template <class Work>
decltype(auto) reporting_memory_as(const char* routine, Work&& work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const std::bad_alloc&) {
        throw memory_error(routine);
    }
}

} // namespace tarsel
