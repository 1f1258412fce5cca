// Spreadsheets read directly: each cell as the spreadsheet shows it, the
// sheet's rows read as the csv notation reads the same table's text, its
// row numbers in the messages.
#include "common/error.h"
#include "notations/notations.h"
#include "notations/xlsx.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tarsel::notations;
using tarsel::Error;

std::string bytes_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<SheetRow> rows_of(const std::string& bytes, const std::string& sheet)
{
    std::vector<SheetRow> rows;
    sheet_rows(bytes, sheet, [&](const SheetRow& r) { rows.push_back(r); });
    return rows;
}

ReadOptions csv_options()
{
    ReadOptions o;
    o.notation = Notation::csv;
    return o;
}

const std::string cells_file = TARSEL_NOTATIONS_DATA "/cells.xlsx";

// Every kind of cell (cells.xlsx, made by make_cells_xlsx.py): strings
// shared, rich and inline; numbers without a binary fraction's tail; dates
// by a built-in and a custom format; a formula's cached value, a boolean,
// an error; rows with gaps and cells without references.
TEST(Xlsx, CellsAsTheSpreadsheetShowsThem)
{
    const std::vector<SheetRow> rows = rows_of(bytes_of(cells_file), "Cells");
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::pair<std::int64_t, std::vector<std::string>>> expected = {
        {1, {"dip_direction", "inline", "", "59.5"}},
        {4, {"0.3", "2023-03-15", "2023-03-15 18:00:00", "12.25"}},
        {5, {"3", "ab", "TRUE", "#N/A"}},
        {7, {"Normal", "0.001"}},
    };
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].line, expected[k].first);
        EXPECT_EQ(rows[k].cells, expected[k].second);
    }
}

// The workbook's first sheet by default (not the first part), a table of
// data whose messages name the sheet's rows.
TEST(Xlsx, TheFirstSheetIsATableItsRowsTheLines)
{
    try {
        read_notation_file(cells_file, csv_options());
        ADD_FAILURE() << "read";
    } catch (const Error& e) {
        EXPECT_EQ(e.line.value_or(0), 8);
        EXPECT_EQ(e.message, "the slip azimuth is missing (an empty field)");
    }
    ReadOptions o = csv_options();
    o.skip_incomplete = true;
    const DataSet read = read_notation_file(cells_file, o);
    ASSERT_EQ(read.data.size(), 2u);
    EXPECT_EQ(read.data[0].line, 3);
    EXPECT_EQ(read.data[0].sense, 'N');
    EXPECT_EQ(read.data[0].site, "a, \"quoted\" site");
    EXPECT_EQ(read.data[0].slip_plunge, 59.5);
    EXPECT_EQ(read.data[1].line, 7);
    EXPECT_EQ(read.data[1].sense, 'S');
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_EQ(read.warnings[0].line, 8);

    o.sheet = "Nope";
    try {
        read_notation_file(cells_file, o);
        ADD_FAILURE() << "read";
    } catch (const Error& e) {
        EXPECT_EQ(e.message, "the spreadsheet has no sheet \"Nope\"; its sheets are Faults, Cells");
    }
}

// What is no spreadsheet, or a damaged one, is one sentence, never a crash.
TEST(Xlsx, WhatIsNoSpreadsheetIsSaidSo)
{
    const std::string whole = bytes_of(cells_file);
    const std::vector<std::string> broken = {
        "dip_direction,dip\n",
        whole.substr(0, whole.size() / 2),
        whole.substr(0, whole.size() - 30),
        "",
    };
    for (const std::string& bytes : broken) {
        SCOPED_TRACE(bytes.size());
        try {
            read_spreadsheet(bytes, csv_options());
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(e.message.rfind("the file is no spreadsheet Tarsel reads: ", 0), 0u) << e.message;
        }
    }
}

// structr's spreadsheet of the Crete data (tests/notations/sources): each
// sheet's rows are the lines of the same sheets exported as CSV, and the
// first sheet reads as its export does, datum for datum.
TEST(Xlsx, TheSheetsReadAsTheirCsvExport)
{
    const std::string bytes = bytes_of(TARSEL_SOURCES_DATA "/structr_inst_angelier_data.xlsx");
    std::ifstream in(TARSEL_SOURCES_DATA "/structr_inst_angelier_data_sheets.txt");
    std::vector<std::pair<std::string, std::string>> sheets; // name, export
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("### sheet ", 0) == 0)
            sheets.push_back({line.substr(line.rfind(' ') + 1), ""});
        else if (!line.empty())
            sheets.back().second += line + "\n";
    }
    ASSERT_EQ(sheets.size(), 6u);
    for (const auto& [name, exported] : sheets) {
        SCOPED_TRACE(name);
        std::string joined;
        for (const SheetRow& row : rows_of(bytes, name)) {
            for (std::size_t k = 0; k < row.cells.size(); ++k)
                joined += (k ? "," : "") + row.cells[k];
            joined += "\n";
        }
        EXPECT_EQ(joined, exported);
    }
    const DataSet from_sheet =
        read_notation_file(TARSEL_SOURCES_DATA "/structr_inst_angelier_data.xlsx", csv_options());
    const DataSet from_text = read_notation_text(sheets[0].second, csv_options());
    ASSERT_EQ(from_sheet.data.size(), 141u);
    ASSERT_EQ(from_sheet.data.size(), from_text.data.size());
    for (std::size_t k = 0; k < from_text.data.size(); ++k) {
        const Datum &a = from_sheet.data[k], &b = from_text.data[k];
        EXPECT_EQ(a.dip_direction, b.dip_direction);
        EXPECT_EQ(a.dip, b.dip);
        EXPECT_EQ(a.slip_azimuth, b.slip_azimuth);
        EXPECT_EQ(a.slip_plunge, b.slip_plunge);
        EXPECT_EQ(a.sense, b.sense);
        EXPECT_EQ(a.line, b.line);
        EXPECT_EQ(a.site, b.site);
        EXPECT_EQ(a.remark, b.remark);
    }
    ASSERT_EQ(from_sheet.warnings.size(), 1u);
    EXPECT_EQ(from_sheet.warnings[0].text, from_text.warnings[0].text);
}

} // namespace
