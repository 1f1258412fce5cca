// Within notations/ only: each notation's reader, in a unit of its own, for
// the read loop (notations.cpp), and the steps two notations share.
#pragma once

#include "notations/datum.h"
#include "notations/lexing.h"

#include <cstddef>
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

// csv.cpp: the columns a header row names, and its rows' data.
// A site's column is kept in the remark as the other kept columns, and
// apart as the datum's site.
enum class Column { dip_direction, strike, dip, trend, plunge, rake, sense, kept, site };
struct CsvLayout {
    char separator = ',';
    std::vector<Column> columns;
    bool rake = false;
    bool strike = false;
};
CsvLayout csv_layout(std::string_view header);
Datum csv_datum(std::string_view line, const CsvLayout& layout, double declination);

} // namespace tarsel::notations
