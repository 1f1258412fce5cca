/*
 * Builds one piece of a CSV row per datum, led by the header's, from the site, the remark and the
 * values as read. The first datum's notation names the value columns for all the rows.
 */
#include "answer/data_columns.h"

#include "answer/report.h"
#include "common/decimal_number.h"

#include <optional>

namespace tarsel::answer {

namespace {

std::string value_cell(const std::string& text)
{
    if (const std::optional<double> v = finite_double(text))
        return answer::fixed(*v, 2);
    return csv_field(text);
}

} // namespace

std::string csv_field(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        quoted.push_back(c);
        if (c == '"')
            quoted.push_back('"');
    }
    quoted.push_back('"');
    return quoted;
}

std::vector<std::string> data_columns(const std::vector<notations::Datum>& data)
{
    // Without data there is no notation to ask, so none is used and the header is still returned.
    const notations::ValueFields fields = data.empty() ? notations::ValueFields::none : data.front().fields;
    const std::vector<const char*> names = notations::value_field_names(fields);
    std::string header = "site,remark";
    for (const char* name : names)
        header.append(",read_").append(name);
    std::vector<std::string> cells{header};
    cells.reserve(data.size() + 1);
    for (const notations::Datum& d : data) {
        std::string row = csv_field(d.site);
        row.append(",").append(csv_field(d.remark));
        // The names set the number of cells: a datum with fewer values gets empty ones and extra
        // values are dropped, which keeps the columns aligned.
        for (std::size_t k = 0; k < names.size(); ++k)
            row.append(",").append(k < d.values_read.size() ? value_cell(d.values_read[k]) : std::string());
        cells.push_back(std::move(row));
    }
    return cells;
}

} // namespace tarsel::answer
