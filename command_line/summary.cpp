/*
 * Makes a row of each answer, or of the reason there is none, and writes the rows as an aligned
 * table, a CSV text or a JSON text. The three writers take the same rows and branch on whether a
 * row holds an answer; without one, its note tells why. The states column is decided once for all
 * rows, so that they keep the same shape. CSV and JSON take their axes from the same rounding and
 * therefore agree.
 */
#include "command_line/summary.h"

#include "answer/data_columns.h"

#include "answer/report.h"
#include "common/error.h"
#include "common/geometry.h"
#include "common/utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>

namespace tarsel {

namespace {

using nlohmann::ordered_json;

// How wide a cell prints: its characters, a byte that is no UTF-8
// character counted as one.
std::size_t width_of(const std::string& text)
{
    // Counts characters because size() counts bytes: an é in a site's name would be two and push
    // its line out of column. At least one byte is passed each time, so a stray byte cannot stall
    // the loop.
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size(); ++width)
        at += std::max<std::size_t>(1, utf8::character_length(text, at));
    return width;
}

std::size_t not_explained_count(const answer::Answer& a)
{
    return answer::not_explained(a).size();
}

std::string quality_text(const SummaryRow& row)
{
    // "none" stands both for a row without an answer and for an answer without a quality.
    return row.answer && row.answer->quality ? std::string(1, *row.answer->quality) : std::string("none");
}

std::string shmax_text(const answer::Answer& a)
{
    if (!a.shmax)
        return "undetermined";
    std::string text = answer::fixed(*a.shmax, 0);
    // The interval is written only when both its ends are known; half of one is left out.
    if (a.confidence && a.confidence->shmax_low && a.confidence->shmax_high)
        text += " (" + answer::fixed(*a.confidence->shmax_low, 0) + " to " +
                answer::fixed(*a.confidence->shmax_high, 0) + ")";
    return text;
}

// A trend and plunge to two places, the trend below 360.
std::pair<double, double> rounded_axis(const geometry::Vector& v)
{
    const geometry::TrendPlunge a = geometry::axis_of(v);
    const double trend = answer::rounded(a.trend, 2);
    // Tested after rounding, since rounding itself can reach 360: a trend of 359.996 becomes
    // 360.00 and is given as 0.
    return {trend >= 360.0 ? 0.0 : trend, answer::rounded(a.plunge, 2)};
}

ordered_json axis_json(const geometry::Vector& v)
{
    const auto [trend, plunge] = rounded_axis(v);
    ordered_json j;
    j["trend"] = trend;
    j["plunge"] = plunge;
    return j;
}

// Whether the rows were separated into states (--states).
bool with_states(const std::vector<SummaryRow>& rows)
{
    // One row with states is enough to give all rows the column; those without it leave it empty.
    return std::any_of(rows.begin(), rows.end(), [](const SummaryRow& row) { return row.states.has_value(); });
}

} // namespace

SummaryRow summary_row(const std::string& data_file, const std::string& site, const answer::Answer& a)
{
    // Filled by position in the order of SummaryRow's fields. The note is taken only when there is
    // no quality, as that is what it explains. states starts as none, for the caller to set.
    return {data_file, site, a.data.size(), a, a.quality ? std::string() : a.quality_note, std::nullopt};
}

SummaryRow unanswered_row(const std::string& data_file, const std::string& site, std::size_t data,
                          const std::string& why)
{
    // The count of data is passed in, because there is no answer to take it from.
    return {data_file, site, data, std::nullopt, why, std::nullopt};
}

void write_summary_text(std::ostream& out, const std::string& data_file, const std::vector<SummaryRow>& rows)
{
    // The header's length is the measure of a full row further down, so a new column needs both a
    // title here and a cell in each answered row.
    std::vector<std::vector<std::string>> table{{"site", "data", "sigma1", "sigma2", "sigma3", "Phi", "R'", "regime",
                                                 "SHmax (interval)", "quality", "not explained"}};
    const bool states = with_states(rows);
    if (states)
        table[0].push_back("states");
    for (const SummaryRow& row : rows) {
        std::vector<std::string> cells{printable(row.site), std::to_string(row.data)};
        if (row.answer) {
            const answer::Answer& a = *row.answer;
            cells.insert(cells.end(), {answer::axis_text(a.best.state.sigma1), answer::axis_text(a.best.state.sigma2),
                                       answer::axis_text(a.best.state.sigma3), answer::fixed(a.best.state.phi, 2),
                                       answer::fixed(a.r_prime, answer::r_prime_places(a.r_prime, 2)), a.regime,
                                       shmax_text(a), quality_text(row), std::to_string(not_explained_count(a))});
            if (states)
                cells.push_back(row.states ? std::to_string(*row.states) : std::string());
        } else {
            // Leaves the row at three cells, site, data and note, and this shortness is how the
            // width loop below knows it.
            cells.push_back(row.note);
        }
        table.push_back(std::move(cells));
    }
    std::vector<std::size_t> widths(table[0].size(), 0);
    // A short row's note stands in the sigma1 column but is not measured, or one long sentence
    // would widen that column for all. Its site and data still count.
    for (const auto& cells : table)
        for (std::size_t k = 0; k < cells.size(); ++k)
            if (cells.size() == widths.size() || k < 2)
                widths[k] = std::max(widths[k], width_of(cells[k]));
    out << "Sites of " << data_file << " (" << rows.size() << (rows.size() == 1 ? " site" : " sites") << "):\n";
    for (const auto& cells : table) {
        std::string line;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            // The inner min keeps the unsigned difference from wrapping: a note of 30 characters
            // in a column of 9 gives 9 - 9 = 0 spaces, where 9 - 30 would be a huge count. A 7
            // under "data", 4 wide, gets 3 spaces before it.
            const std::string space(widths[k] - std::min(widths[k], width_of(cells[k])), ' ');
            // The count of data right-aligned, the rest left; the last as it is.
            line += "  " + (k == 1 ? space + cells[k] : k + 1 == cells.size() ? cells[k] : cells[k] + space);
        }
        out << line << "\n";
    }
}

std::string summary_csv(const std::vector<SummaryRow>& rows)
{
    // Eighteen columns, and states when asked for. The cells below are matched to them by order
    // alone, so the two must change together.
    std::string csv = "data_file,site,data,sigma1_trend,sigma1_plunge,sigma2_trend,sigma2_plunge,sigma3_trend,"
                      "sigma3_plunge,phi,r_prime,regime,shmax,shmax_low,shmax_high,quality,not_explained,note";
    const bool states = with_states(rows);
    csv += states ? ",states\n" : "\n";
    for (const SummaryRow& row : rows) {
        std::vector<std::string> cells{answer::csv_field(row.data_file), answer::csv_field(row.site),
                                       std::to_string(row.data)};
        if (row.answer) {
            const answer::Answer& a = *row.answer;
            for (const geometry::Vector* v : {&a.best.state.sigma1, &a.best.state.sigma2, &a.best.state.sigma3}) {
                // Rounded before it is formatted: fixed alone could print a trend of 359.996 as
                // 360.00.
                const auto [trend, plunge] = rounded_axis(*v);
                cells.push_back(answer::fixed(trend, 2));
                cells.push_back(answer::fixed(plunge, 2));
            }
            // Both ends or neither, so the low and high columns are filled or empty together.
            const bool interval = a.confidence && a.confidence->shmax_low && a.confidence->shmax_high;
            cells.insert(cells.end(), {answer::fixed(a.best.state.phi, 4), answer::fixed(a.r_prime, 4), a.regime,
                                       a.shmax ? answer::fixed(*a.shmax, 2) : std::string(),
                                       interval ? answer::fixed(*a.confidence->shmax_low, 2) : std::string(),
                                       interval ? answer::fixed(*a.confidence->shmax_high, 2) : std::string(),
                                       a.quality ? std::string(1, *a.quality) : std::string(),
                                       std::to_string(not_explained_count(a))});
        } else {
            // Fourteen empty cells stand for the answer: six for the axes and eight from phi to
            // not_explained. After the first 3 cells that makes 17, and the note falls in column
            // 18 as in an answered row.
            cells.resize(cells.size() + 14);
        }
        cells.push_back(answer::csv_field(row.note));
        if (states)
            cells.push_back(row.states ? std::to_string(*row.states) : std::string());
        for (std::size_t k = 0; k < cells.size(); ++k)
            csv.append(k ? "," : "").append(cells[k]);
        csv.push_back('\n');
    }
    return csv;
}

std::string summary_json(const std::vector<SummaryRow>& rows, const std::string& program, const std::string& options)
{
    ordered_json sites = ordered_json::array();
    const bool states = with_states(rows);
    for (const SummaryRow& row : rows) {
        ordered_json j;
        j["data_file"] = row.data_file;
        // A whole data file has no site; null tells that apart from a name.
        j["site"] = row.site.empty() ? ordered_json(nullptr) : ordered_json(row.site);
        j["data_count"] = row.data;
        if (row.answer) {
            const answer::Answer& a = *row.answer;
            j["sigma1"] = axis_json(a.best.state.sigma1);
            j["sigma2"] = axis_json(a.best.state.sigma2);
            j["sigma3"] = axis_json(a.best.state.sigma3);
            j["phi"] = answer::rounded(a.best.state.phi, 4);
            j["r_prime"] = answer::rounded(a.r_prime, answer::r_prime_places(a.r_prime, 4));
            j["regime"] = a.regime;
            j["shmax"] = a.shmax ? ordered_json(answer::rounded(*a.shmax, 2)) : ordered_json(nullptr);
            if (a.confidence && a.confidence->shmax_low && a.confidence->shmax_high)
                j["shmax_interval"] = {answer::rounded(*a.confidence->shmax_low, 2),
                                       answer::rounded(*a.confidence->shmax_high, 2)};
            else
                j["shmax_interval"] = nullptr;
            j["quality"] = a.quality ? ordered_json(std::string(1, *a.quality)) : ordered_json(nullptr);
            // The list itself, where the table and the CSV give only its length.
            j["not_explained"] = answer::not_explained(a);
        } else {
            // These are the keys an answered row sets, here as null, so that each object has the
            // same members. A key added above must be added here too.
            for (const char* key : {"sigma1", "sigma2", "sigma3", "phi", "r_prime", "regime", "shmax", "shmax_interval",
                                    "quality", "not_explained"})
                j[key] = nullptr;
        }
        j["note"] = row.note.empty() ? ordered_json(nullptr) : ordered_json(row.note);
        if (states)
            j["states"] = row.states ? ordered_json(*row.states) : ordered_json(nullptr);
        sites.push_back(std::move(j));
    }
    // program and options are put in as they are, unquoted and unescaped, so both must already be
    // valid JSON texts. Made with an indent of 2, as the sites are, they line up with the members
    // around them.
    return "{\n  \"program\": " + program + ",\n  \"options\": " + options +
           ",\n  \"sites\": " + answer::json_text(sites, 2) + "\n}\n";
}

} // namespace tarsel
