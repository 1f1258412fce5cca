// Within notations/ only: a spreadsheet (.xlsx) turned into the rows of
// cell texts the csv notation reads, as the spreadsheet shows the cells:
// shared and inline strings, numbers, formulas' cached values, dates as
// YYYY-MM-DD (with hh:mm:ss when the format shows a time), TRUE and FALSE.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::notations {

// A sheet's row: its number in the sheet, from 1, and its cells from
// column A to the last one that holds anything (empty texts between).
struct SheetRow {
    std::int64_t line = 0;
    std::vector<std::string> cells;
};

// The bytes of a spreadsheet file, whole (at most 64 MiB). Throws Error
// (file_unreadable) naming the file.
std::string spreadsheet_bytes(const std::string& path);

// Each row of the sheet named sheet (empty: the workbook's first) that
// holds a cell, in the sheet's order, handed to each_row. Throws Error
// (stage "read_notation", one sentence) for bytes that are no spreadsheet
// or no sheet of that name.
void sheet_rows(std::string_view bytes, std::string_view sheet, const std::function<void(const SheetRow&)>& each_row);

} // namespace tarsel::notations
