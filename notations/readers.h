// Within notations/ only: each notation's reader, in a unit of its own, for
// the read loop (notations.cpp), and the steps two notations share.
#pragma once

#include "notations/datum.h"
#include "notations/lexing.h"
#include "notations/notations.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::notations {

// A datum of a line-per-datum notation and how many of the line's values
// it took: the rest of the line is its remark.
struct LineDatum {
    Datum datum;
    std::size_t used = 0;
};

// dipdir.cpp: dip direction, dip, slip azimuth, slip plunge, sense.
LineDatum dipdir_line_datum(const std::vector<Value>& values, double declination);
// rhr_rake.cpp: strike (right-hand rule), dip, rake.
LineDatum rhr_rake_line_datum(const std::vector<Value>& values, double declination);
// dipdir_rake.cpp: dip direction, dip, rake.
LineDatum dipdir_rake_line_datum(const std::vector<Value>& values, double declination);
// strike_quadrant_pitch.cpp: strike, dip and its side, pitch and its end
// (or a lineation azimuth), sense.
LineDatum strike_quadrant_pitch_line_datum(const std::vector<Value>& values, double declination);
// The same from its fields: the side and the end, empty when their letters
// follow the dip and the pitch (a pitch with no end is a lineation azimuth).
struct QuadrantFields {
    std::string_view strike, dip, side, pitch, end;
    char sense = 'N';
};
Datum strike_quadrant_pitch_datum(const QuadrantFields& fields, double declination);
// The plane of those fields alone (strike, dip and side), as written.
struct QuadrantPlane {
    double strike = 0.0, dip_direction = 0.0, dip = 0.0;
};
QuadrantPlane quadrant_plane(const QuadrantFields& fields);

// The datum of the data file's values, the dip and the azimuths checked:
// the plunge is checked, and without a declination the azimuths stay as
// written, so that the inversion sees what the dialogue would read
// (dipdir.cpp; the CSV file's lineation columns).
Datum dipdir_datum(double dip_direction, double dip, double slip_azimuth, double slip_plunge, char sense,
                   double declination);
// The datum of a plane by its right-hand-rule strike, as written, and its
// checked dip, and of a rake: the rake is checked, the strike turned by the
// declination (rake.cpp; the CSV file's rake column).
Datum rake_datum(double strike, double dip, double rake, double declination);
// The same with the dip and rake read from their values (rhr-rake and
// dipdir-rake).
Datum rake_datum(double strike, std::string_view dip_text, std::string_view rake_text, double declination);

// csv.cpp: the columns a header row (or --columns) names, and its rows'
// data. A site's column is kept in the remark as the other kept columns,
// and apart as the datum's site; an ignored column is read by no one.
enum class Column {
    dip_direction,
    strike,
    dip,
    dip_side,
    trend,
    plunge,
    rake,
    pitch,
    pitch_end,
    sense,
    kept,
    site,
    ignored
};
struct CsvLayout {
    std::vector<Column> columns;
    bool decimal_comma = false; // fields separated by semicolons write 59,5 for 59.5
    char sense = 0;             // --sense, for a table without a sense column
    std::string ignored;        // the warning naming the columns Tarsel does not read; empty: none
    bool has(Column c) const;
};
CsvLayout csv_layout(const std::vector<std::string>& header, const ReadOptions& options);
Datum csv_datum(const std::vector<std::string>& fields, const CsvLayout& layout, double declination);
// The separator of a table's first row: a semicolon, a comma, a tab, or
// else blanks; and a row's fields, quotes taken off (a doubled quote is
// one), a separator within quotes kept.
char csv_separator(std::string_view line);
std::vector<std::string> csv_fields(std::string_view line, char separator);
// A first row that holds no number: the header a --columns list replaces.
bool reads_as_header(const std::vector<std::string>& fields);

} // namespace tarsel::notations
