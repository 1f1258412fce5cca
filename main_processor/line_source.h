// A source of text lines, read one at a time: a data file's or the console's.
#pragma once

#include <optional>
#include <string>

namespace tarsel {

// A source of text lines without their line ends (LF or CR LF).
class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line, or nothing at the end of the input.
    virtual std::optional<std::string> next_line() = 0;
};

} // namespace tarsel
