// The one error type of the toolkit.
//
// Every failure the user is told about travels as an Error, thrown where it
// is found and caught once per program. The error says what went wrong (its
// kind), where (the stage of the console program's run, the file, the line,
// the datum) and in which words the thrower has them; each program picks by
// the kind how to show it:
// - the console program's run ends in its fatal error report, which names the
//   stage that failed, the message and, where it applies, the number of the
//   datum at fault;
// - the command line tells one line naming the data file and its line;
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

// What went wrong.
enum class ErrorKind {
    other,            // a sentence that says all there is to say
    bad_datum,        // a datum of the data file that cannot be read
    bad_sense,        // a datum whose sense is none of N, R, D and S
    bad_notation,     // a line in one of the other notations that cannot be read or is out of range
    line_too_long,    // a line longer than any datum's
    too_many_data,    // more data than the limit of 32767
    no_datum,         // a data file that holds no datum
    bad_reply,        // a reply of the dialogue out of its range
    file_unreadable,  // a file that cannot be opened or read
    file_unwritable,  // a file that cannot be written
    out_of_memory,    // memory that could not be had
    format_error,     // a line of a result file that the picture program cannot read
    too_many_entries, // a result file with more lines than the picture program's table
    bad_entry,        // a line of a result file outside the picture program's table
    flat_fitness,     // fitness values that span no range to scale a picture by
    template_missing, // a picture template that is not there
    bad_template,     // a picture template of the wrong kind, size or colours
    bad_picture,      // a picture that cannot be drawn, combined or saved
    missing_value     // a datum in a notation with a value missing (an empty field, or too few)
};

class Error : public std::runtime_error {
public:
    // A failure of a stage of the console program's run, in its report's terms.
    Error(ErrorKind kind, std::string stage, std::string message);
    // One sentence for the user.
    explicit Error(std::string message, ErrorKind kind = ErrorKind::other);

    ErrorKind kind = ErrorKind::other;
    std::string stage; // the routine the console's report names; empty outside the console program's run
    std::string message;
    // The file at fault, where it is known.
    std::string file;
    // The line of the file at fault, where it is known.
    std::optional<std::int64_t> line;
    // The datum's ordinal in its file (1 for the first), where one is at fault.
    std::optional<std::int32_t> datum;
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
Error memory_error(std::string stage);

// Runs work(); memory that cannot be had inside it becomes the "Memory
// allocation error" report of the stage named stage.
template <class Work>
decltype(auto) reporting_memory_as(const char* stage, Work&& work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const std::bad_alloc&) {
        throw memory_error(stage);
    }
}

} // namespace tarsel
