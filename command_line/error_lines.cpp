/*
 * Turns a stored exception into one line of text by rethrowing it and letting the order of the
 * handlers choose the wording.
 */
#include "command_line/error_lines.h"

#include "common/atomic_file.h"
#include "common/error_line.h"

#include <new>
#include <string>

namespace tarsel {

std::string failure_line(const std::string& data_file, const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TargetExists& e) {
        return e.target + " was made while this run went on; --force replaces it";
    } catch (const Error& e) {
        return error_line(data_file, e);
    } catch (const std::bad_alloc&) {
        // Caught ahead of its base std::exception, whose handler would otherwise give only the
        // text of what().
        return data_file + ": not enough memory to invert it";
    } catch (const std::exception& e) {
        return data_file + ": " + e.what();
    }
}

} // namespace tarsel
