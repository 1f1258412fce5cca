// A data file as the command line and the workbench read it: in its
// notation, each azimuth turned by the declination, every datum checked.
#pragma once

#include "notations/notations.h"

#include <optional>
#include <string>

namespace tarsel::notations {

// How a data file is read: its notation (nothing: the data file's own, as
// the dialogue reads it, the sense by its first letter; a spreadsheet's
// name reads as a table), the declination and a table's options (table:
// its notation field aside) and whether each datum's remark and values as
// written are kept (the data file's own notation; the other notations keep
// them always).
struct ReadingOptions {
    std::optional<Notation> notation;
    double declination = 0.0;
    ReadOptions table;
    bool remarks = false;
};

// The data file read and checked: the checks' warnings and, in the data
// file's own notation, those of lineations along the strike, whose sense
// its reader may take the wrong way, in line order after the reader's own.
// Throws Error when it cannot be read or holds no datum.
DataSet read_checked_file(const std::string& file, const ReadingOptions& options);

} // namespace tarsel::notations
