// csv: a header row naming the columns, then a datum a row; commas or, as
// spreadsheets with decimal commas write, semicolons between the fields.
#include "common/error.h"
#include "common/geometry.h"
#include "notations/lexing.h"
#include "notations/ranges.h"
#include "notations/readers.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::notations {

namespace {

struct ColumnName {
    const char* name;
    Column column;
};

constexpr std::array<ColumnName, 36> column_names{{
    {"dip_direction", Column::dip_direction},
    {"dipdir", Column::dip_direction},
    {"dip_dir", Column::dip_direction},
    {"dd", Column::dip_direction},
    {"dipdirection", Column::dip_direction},
    {"dip_azimuth", Column::dip_direction},
    {"strike", Column::strike},
    {"strike_rhr", Column::strike},
    {"rhr_strike", Column::strike},
    {"dip", Column::dip},
    {"dip_angle", Column::dip},
    {"trend", Column::trend},
    {"slip_azimuth", Column::trend},
    {"lineation_trend", Column::trend},
    {"slip_trend", Column::trend},
    {"lineation_azimuth", Column::trend},
    {"plunge", Column::plunge},
    {"slip_plunge", Column::plunge},
    {"lineation_plunge", Column::plunge},
    {"rake", Column::rake},
    {"sense", Column::sense},
    {"slip_sense", Column::sense},
    {"sense_of_slip", Column::sense},
    {"site", Column::site},
    {"station", Column::kept},
    {"locality", Column::kept},
    {"id", Column::kept},
    {"name", Column::kept},
    {"remark", Column::kept},
    {"remarks", Column::kept},
    {"comment", Column::kept},
    {"comments", Column::kept},
    {"note", Column::kept},
    {"notes", Column::kept},
    {"label", Column::kept},
    {"number", Column::kept},
}};

const char* const recognised_columns =
    "dip_direction (dipdir, dip_dir, dd, dipdirection, dip_azimuth), strike (right-hand rule; strike_rhr, "
    "rhr_strike), dip (dip_angle), trend (slip_azimuth, lineation_trend, slip_trend, lineation_azimuth), plunge "
    "(slip_plunge, lineation_plunge), rake, sense (slip_sense, sense_of_slip), and kept as the remark: site, "
    "station, locality, id, name, remark(s), comment(s), note(s), label, number";

// The value a column holds, as the messages name it.
const char* column_value(Column c)
{
    return c == Column::dip_direction ? "dip direction"
           : c == Column::strike      ? "strike"
           : c == Column::dip         ? "dip"
           : c == Column::trend       ? "slip azimuth"
           : c == Column::plunge      ? "slip plunge"
                                      : "rake";
}

std::string column_key(std::string_view header)
{
    std::string key = lower_text(trimmed(unquoted(trimmed(header))));
    for (char& c : key)
        if (c == ' ' || c == '-')
            c = '_';
    return key;
}

std::vector<std::string_view> fields_of(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t stop = line.find(separator, start);
        fields.push_back(trimmed(unquoted(trimmed(line.substr(start, stop - start)))));
        if (stop == std::string_view::npos)
            return fields;
        start = stop + 1;
    }
}

Column column_named(std::string_view field)
{
    const std::string key = column_key(field);
    const auto known =
        std::find_if(column_names.begin(), column_names.end(), [&](const ColumnName& c) { return key == c.name; });
    if (known == column_names.end())
        fail("the column \"" + printable(field) + "\" is none Tarsel reads; it reads " + recognised_columns);
    return known->column;
}

// What a row's fields hold, by column.
struct Row {
    double values[8] = {};
    char sense = 'N';
    std::string remark; // the kept columns' fields, a blank between them
    std::string site;
};

Row row_of(std::string_view line, const CsvLayout& layout)
{
    const std::vector<std::string_view> fields = fields_of(line, layout.separator);
    if (fields.size() != layout.columns.size())
        fail("the row holds " + std::to_string(fields.size()) + " fields; the header names " +
             std::to_string(layout.columns.size()));
    Row row;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const Column c = layout.columns[k];
        if (c == Column::site)
            row.site = fields[k];
        if (c == Column::kept || c == Column::site) {
            if (!fields[k].empty())
                row.remark.append(row.remark.empty() ? "" : " ").append(fields[k]);
            continue;
        }
        if (c == Column::sense) {
            row.sense = sense_of(fields[k]);
            continue;
        }
        std::string text(fields[k]);
        // A spreadsheet that separates by semicolons writes decimal commas.
        if (layout.separator == ';')
            std::replace(text.begin(), text.end(), ',', '.');
        row.values[int(c)] = number(text, column_value(c));
    }
    return row;
}

} // namespace

CsvLayout csv_layout(std::string_view header)
{
    CsvLayout layout;
    layout.separator = header.find(';') != std::string_view::npos ? ';' : ',';
    int counts[9] = {};
    for (std::string_view field : fields_of(header, layout.separator)) {
        layout.columns.push_back(column_named(field));
        ++counts[int(layout.columns.back())];
    }
    const auto count = [&](Column c) { return counts[int(c)]; };
    for (Column c : {Column::dip_direction, Column::strike, Column::dip, Column::trend, Column::plunge, Column::rake,
                     Column::sense, Column::site})
        if (count(c) > 1)
            fail("the header names one column twice");
    layout.strike = count(Column::strike) == 1;
    layout.rake = count(Column::rake) == 1;
    const bool plane = count(Column::dip) == 1 && count(Column::dip_direction) + count(Column::strike) == 1;
    const bool lineation = layout.rake ? count(Column::trend) + count(Column::plunge) + count(Column::sense) == 0
                                       : count(Column::trend) + count(Column::plunge) + count(Column::sense) == 3;
    if (!plane || !lineation)
        fail("the header must name the plane (dip_direction or strike, and dip) and either a rake or the "
             "lineation's trend, plunge and sense");
    return layout;
}

Datum csv_datum(std::string_view line, const CsvLayout& layout, double declination)
{
    const Row row = row_of(line, layout);
    const auto value = [&](Column c) { return row.values[int(c)]; };
    const double plane_azimuth = layout.strike ? value(Column::strike) : value(Column::dip_direction);
    check_azimuth(plane_azimuth, layout.strike ? "strike" : "dip direction");
    check_dip(value(Column::dip));
    Datum d;
    if (layout.rake) {
        const double strike = layout.strike ? plane_azimuth : plane_azimuth - 90.0;
        d = rake_datum(strike, value(Column::dip), value(Column::rake), declination);
    } else {
        check_azimuth(value(Column::trend), "slip azimuth");
        const double dip_direction = layout.strike ? geometry::azimuth_in_turn(plane_azimuth + 90.0) : plane_azimuth;
        d = dipdir_datum(dip_direction, value(Column::dip), value(Column::trend), value(Column::plunge), row.sense,
                         declination);
    }
    d.remark = remark_of(row.remark);
    d.site = row.site;
    return d;
}

} // namespace tarsel::notations
