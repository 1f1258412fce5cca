// Fault-slip data as geologists write them, read into the one datum the
// inversion takes (datum.h), and checked (checks.h) and written (fdt_writer.h)
// as the data file's; a reader's caller has all three from here.
//
// Each notation has a unit of its own: dipdir, rhr_rake and dipdir_rake
// (rake.h), strike_quadrant_pitch, csv; words.h holds the words they share.
#pragma once

#include "notations/checks.h"
#include "notations/datum.h"
#include "notations/fdt_writer.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::notations {

enum class Notation {
    dipdir,                // dip direction, dip, slip azimuth, slip plunge, sense
    rhr_rake,              // strike (right-hand rule), dip, rake
    dipdir_rake,           // dip direction, dip, rake
    strike_quadrant_pitch, // strike or quadrant bearing, dip and side, pitch and strike end, sense
    csv,                   // a header row naming the columns
};

// The names the command line takes, in one line.
inline constexpr const char* notation_names = "dipdir, rhr-rake, dipdir-rake, strike-quadrant-pitch, csv";
// The notation of a name of notation_names; nothing for any other.
std::optional<Notation> notation_named(std::string_view name);
// The name of notation_names that names a notation.
const char* notation_name(Notation notation);

// How a file is read beyond its notation: the declination, and for a table
// (csv, or a spreadsheet) what its own header does not say.
struct ReadOptions {
    Notation notation = Notation::dipdir;
    double declination = 0.0;
    // The table's columns in order, by the csv field names ("-" skips one),
    // in place of a header; a first row that reads as a header is skipped.
    std::vector<std::string> columns;
    char sense = 0;               // every datum's sense, for a table without a sense column; 0: none
    bool skip_incomplete = false; // a datum with a value missing is left out with a warning, not an error
    std::string sheet;            // a spreadsheet's sheet; empty: the first
    std::string site_column;      // the column, of another name, that holds the site; empty: "site"
};

// The field names a table's columns take (--columns), in one line, and
// whether a name is one of them or "-".
extern const char* const table_field_names;
bool is_table_field(std::string_view name);

// The letter of a sense word (N, normal, R, reverse, thrust, inverse, D,
// dextral, S, sinistral, in any case); nothing for any other.
std::optional<char> sense_named(std::string_view word);

// A spreadsheet file (.xlsx, in any case), which the csv notation reads
// sheet by sheet.
bool is_spreadsheet_name(std::string_view path);

// Every datum of a file or text as options say, and the reading's
// warnings (columns ignored, incomplete data left out). Throws Error as
// read_notation_text.
DataSet read_notation_file(const std::string& path, const ReadOptions& options);
DataSet read_notation_text(std::string_view text, const ReadOptions& options);
// A spreadsheet's bytes, its sheet read as the csv notation reads a table,
// each datum's line its row in the sheet.
DataSet read_spreadsheet(std::string_view bytes, const ReadOptions& options);

// Reads every datum of a text in a notation, turning each azimuth and strike
// by declination (east positive). Throws Error (stage "read_notation",
// one sentence, and the line where it is known) for a line that cannot be
// read or a value out of range. Empty lines and lines starting with # are
// no data.
std::vector<Datum> read_notation_text(std::string_view text, Notation notation, double declination = 0.0);
// The same for a regular file, a line at a time (at most 64 KiB each).
std::vector<Datum> read_notation_file(const std::string& path, Notation notation, double declination = 0.0);

// The values of a line as written, separated as in the line notations.
std::vector<std::string> value_texts(std::string_view line);

// What follows the first count values of a line, the values separated as
// in the line notations (blanks, or a comma with blanks beside it); empty
// when the line holds fewer.
std::string remark_after_values(std::string_view line, std::size_t count);

} // namespace tarsel::notations
