// The one line the command line writes for a data file that failed: the
// file, and for a data error the line, then what was wrong.
#pragma once

#include "common/error.h"
#include "common/error_line.h"

#include <exception>
#include <string>

namespace tarsel {

// The line for whatever ended a data file's run: an Error, an output made
// by another run meanwhile, memory running out, or any other failure, a
// library's. A failure that is no std::exception is thrown on.
std::string failure_line(const std::string& data_file, const std::exception_ptr& failure);

} // namespace tarsel
