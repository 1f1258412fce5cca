#include "common/error_line.h"

#include <string>

namespace tarsel {

namespace {

// What the error says in its own words: the system's reason with the file's
// name where there is one, else the message.
const std::string& sentence(const Error& e)
{
    return e.detail.empty() ? e.message : e.detail;
}

} // namespace

std::string error_line(const std::string& data_file, const Error& e)
{
    std::string at = data_file;
    if (e.line)
        at.append(":").append(std::to_string(*e.line));
    at.append(": ");
    const std::string datum = "datum " + std::to_string(e.datum.value_or(0));
    switch (e.kind) {
    case ErrorKind::bad_datum:
        if (!e.reason.empty())
            return at + datum + " cannot be read: " + e.reason;
        return at + datum +
               " cannot be read (five values are needed: dip direction, dip, slip azimuth, slip plunge, sense)";
    case ErrorKind::bad_sense:
        return at + datum + " has a sense other than N, R, D or S";
    case ErrorKind::line_too_long:
        return at + "the line is longer than 65536 characters";
    case ErrorKind::too_many_data:
        return at + "more data than the limit of 32767";
    case ErrorKind::file_unreadable:
        // The sentence names the file.
        return sentence(e);
    default:
        return at + sentence(e);
    }
}

} // namespace tarsel
