#include "command_line/run_record.h"

#include "answer/report.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace tarsel {

namespace {

using nlohmann::ordered_json;

ordered_json name_or_null(const std::string& name)
{
    return name.empty() ? ordered_json(nullptr) : ordered_json(name);
}

// A number written as a value of the data: its whole text a finite decimal.
std::optional<double> plain_number(const std::string& text)
{
    const char* begin = text.data();
    const char* const end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (begin == end || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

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

std::string value_cell(const std::string& text)
{
    if (const std::optional<double> v = plain_number(text))
        return answer::fixed(*v, 2);
    return csv_field(text);
}

} // namespace

std::string program_json(int indent)
{
    return answer::json_text({{"name", program_name}, {"version", program_version}}, indent);
}

std::string options_json(const CommandLine& c, int indent)
{
    ordered_json j = {
        {"notation", c.format.empty() ? std::string("dipdir") : c.format},
        {"declination", c.declination},
        {"weight", c.weight_number},
        {"bootstrap", c.bootstrap},
        {"seed", c.seed},
        {"confidence", c.confidence},
        {"misfit_limit", c.misfit_limit},
        {"drop_not_explained", c.drop_not_explained},
        {"by_site", c.by_site},
        {"output", name_or_null(c.output)},
        {"json", name_or_null(c.json)},
        {"faults", name_or_null(c.faults)},
        {"dihedra", name_or_null(c.dihedra)},
        {"convert", name_or_null(c.convert)},
        {"plots", name_or_null(c.plots)},
        {"plot_format", c.plot_format},
        {"summary", name_or_null(c.summary)},
        {"summary_json", name_or_null(c.summary_json)},
        {"force", c.force},
        {"quiet", c.quiet},
    };
    // Recorded only when asked for: a run without it records what it did.
    if (c.states != CommandLine::no_states)
        j["states"] = c.states == 0 ? ordered_json("auto") : ordered_json(c.states);
    return answer::json_text(j, indent);
}

std::vector<std::string> data_columns(const std::vector<notations::Datum>& data)
{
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
        for (std::size_t k = 0; k < names.size(); ++k)
            row.append(",").append(k < d.values_read.size() ? value_cell(d.values_read[k]) : std::string());
        cells.push_back(std::move(row));
    }
    return cells;
}

} // namespace tarsel
