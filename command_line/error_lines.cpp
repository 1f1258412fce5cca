#include "command_line/error_lines.h"

#include "common/atomic_file.h"

#include <new>
#include <string>

namespace tarsel {

namespace {

// What the data file's own reader says of a datum or a line.
std::string data_file_line(const std::string& at, const Error& e)
{
    if (e.message == "Invalid data at line number") {
        const std::string datum = "datum " + std::to_string(e.number.value_or(0)) + " cannot be read";
        if (!e.reason.empty())
            return at + datum + ": " + e.reason;
        return at + datum + " (five values are needed: dip direction, dip, slip azimuth, slip plunge, sense)";
    }
    if (e.message == "Invalid sense in the line number")
        return at + "datum " + std::to_string(e.number.value_or(0)) + " has a sense other than N, R, D or S";
    if (e.message.rfind("Line longer", 0) == 0)
        return at + "the line is longer than 65536 characters";
    if (e.message.rfind("More data", 0) == 0)
        return at + "more data than the limit of 32767";
    return e.detail.empty() ? at + e.message : e.detail;
}

} // namespace

std::string error_line(const std::string& data_file, const Error& e)
{
    if (e.routine == "read_notation") {
        if (e.line)
            return data_file + ":" + std::to_string(*e.line) + ": " + e.message;
        return e.message.rfind("File ", 0) == 0 ? e.message : data_file + ": " + e.message;
    }
    if (e.routine != "read_data_file")
        return data_file + ": " + (e.detail.empty() ? e.message : e.detail);
    std::string at = data_file;
    if (e.line)
        at.append(":").append(std::to_string(*e.line));
    at.append(": ");
    return data_file_line(at, e);
}

std::string failure_line(const std::string& data_file, const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TargetExists& e) {
        return e.target + " was made while this run went on; --force replaces it";
    } catch (const Error& e) {
        return error_line(data_file, e);
    } catch (const std::bad_alloc&) {
        return data_file + ": not enough memory to invert it";
    } catch (const std::exception& e) {
        return data_file + ": " + e.what();
    }
}

} // namespace tarsel
