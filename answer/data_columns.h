// The per-datum CSV's columns that join each datum back to the data file,
// after the answer's own and the kinematics' columns.
#pragma once

#include "notations/datum.h"

#include <string>
#include <vector>

namespace tarsel::answer {

// The cells of those columns, the header's first: site, remark, then each
// value as the data file wrote it, named read_FIELD by the data's notation
// (value_field_names). A value that is a number is written to two places,
// never -0; one with letters (61S, N43W, a sense word) as written; a field
// holding a comma or a quote is quoted.
std::vector<std::string> data_columns(const std::vector<notations::Datum>& data);
// A CSV field, quoted where it holds a comma, a quote or a line end (a
// quote doubled).
std::string csv_field(const std::string& text);

} // namespace tarsel::answer
