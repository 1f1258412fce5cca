/*
 * Turns a finished Answer into what a reader receives: a text page, a JSON object or CSV rows,
 * with no change to the answer itself. Text and JSON each have a writer for one Answer, so the
 * state computed without the unexplained data goes through the same code as the full one. Figures
 * pass through rounded or fixed on the way out, with fewer places in the text than in the JSON.
 * JSON is first built as an ordered object and then printed by write_json, which json_string
 * supplies with quoted text. with_member and joined_csv extend finished output afterwards and
 * depend on the exact line layout written here.
 */
#include "answer/report.h"

#include "answer/duplicates.h"
#include "answer/regime.h"
#include "common/error.h"
#include "common/geometry.h"
#include "common/utf8.h"
#include "weight_functions.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

namespace tarsel::answer {

// Scales, rounds halves away from zero and scales back: 0.125 to 2 places becomes 12.5, then 13,
// then 0.13. A NaN comes out as NaN, so callers that may hold one test for it first.
double rounded(double v, int places)
{
    const double scale = std::pow(10.0, places);
    const double r = std::round(v * scale) / scale;
    return r == 0.0 ? 0.0 : r; // no "-0"
}

// Rounding before printing keeps the text in step with the JSON, which takes its numbers from
// rounded. Printing 0.125 directly with "%.2f" can give 0.12, as the tie goes to the even digit,
// where rounded gives 0.13.
std::string fixed(double v, int places)
{
    char text[64];
    // A value rounded to zero is 0, never -0 (-0 + 0 is +0).
    std::snprintf(text, sizeof text, "%.*f", places, rounded(v, places) + 0.0);
    return text;
}

namespace {

using nlohmann::ordered_json;

std::string weight_name(int number)
{
    std::string name = weight_function_name(number);
    // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole name is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

geometry::TrendPlunge axis(const geometry::Vector& v)
{
    return geometry::axis_of(v);
}

// A mean misfit of NaN stands for no mean at all and is written as "none"; state_json writes null
// for the same case.
std::string state_line(const StateAnswer& s)
{
    return "sigma1 " + axis_text(s.state.sigma1) + "  sigma2 " + axis_text(s.state.sigma2) + "  sigma3 " +
           axis_text(s.state.sigma3) + "  Phi " + fixed(s.state.phi, 2) + "  mean misfit " +
           (std::isnan(s.mean_misfit) ? std::string("none") : fixed(s.mean_misfit, 1) + " deg");
}

std::string line_list(const std::vector<std::int64_t>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? ", " : "") + std::to_string(lines[i]);
    return text;
}

bool is_free(const Confidence& c, const char* axis)
{
    return std::find(c.free_axes.begin(), c.free_axes.end(), axis) != c.free_axes.end();
}

void write_confidence(std::ostream& out, const Confidence& c)
{
    out << "Confidence (" << fixed(c.level, 1) << "%, " << c.resamples
        << (c.resamples == 1 ? " resample" : " resamples") << ", seed " << c.seed << "):\n  ";
    const char* names[] = {"sigma1", "sigma2", "sigma3"};
    // Runs parallel to names: the loop takes the cone and the axis name by the same index, so the
    // two orders must stay equal.
    const double cones[] = {c.sigma1, c.sigma2, c.sigma3};
    for (int k = 0; k < 3; ++k)
        out << (k ? ", " : "") << names[k]
            << (is_free(c, names[k]) ? std::string(" free") : " within " + fixed(cones[k], 0) + " deg");
    out << "; Phi " << fixed(c.phi_low, 2) << " to " << fixed(c.phi_high, 2);
    // SHmax has a range only when both ends are present; with one missing the text leaves it out,
    // while confidence_json writes null.
    if (c.shmax_low && c.shmax_high)
        out << "; SHmax " << fixed(*c.shmax_low, 0) << " to " << fixed(*c.shmax_high, 0) << " deg";
    out << "\n";
    // Where Phi may be 0, sigma2 and sigma3 may be equal stresses and any
    // two lines across sigma1 are their axes; at 1 the same of sigma1 and
    // sigma2 about sigma3.
    if (c.free_axes.size() == 3)
        out << "  Phi may be 0 or 1: no axis is fixed but by the other two's\n";
    else if (is_free(c, "sigma3"))
        out << "  Phi may be 0: sigma2 and sigma3 may be equal, their axes free about sigma1\n";
    else if (is_free(c, "sigma1"))
        out << "  Phi may be 1: sigma1 and sigma2 may be equal, their axes free about sigma3\n";
    // same_best_share is a fraction of the resamples, 0.25 being printed as 25%.
    out << "  the best grid state is the resamples' best in " << fixed(100.0 * c.same_best_share, 0) << "% of them\n";
}

// misfit_limit is only printed here. Which data lie beyond it was settled when the answer was
// made, so the caller must pass the limit that was used then.
void write_answer(std::ostream& out, const Answer& a, double misfit_limit)
{
    out << "Best grid state (fitness " << a.best_grid_fitness << "):\n  " << state_line(a.best_grid) << "\n";
    out << "Refined state:\n  " << state_line(a.best) << "\n";
    out << "Regime: R' " << fixed(a.r_prime, r_prime_places(a.r_prime, 2)) << ", " << a.regime << "; SHmax "
        << (a.shmax ? fixed(*a.shmax, 0) + " deg" : std::string("undetermined (equal horizontal stresses)")) << "\n";
    if (a.confidence)
        write_confidence(out, *a.confidence);
    // The grade is a single letter, so the one above it is the character before: for 'B',
    // *a.quality - 1 gives 'A'. The cast back to char is needed because the subtraction yields an
    // int, which the stream would print as a number.
    if (a.quality && a.quality_facts && !a.quality_held_by.empty())
        out << "Quality: " << *a.quality << " (held from " << char(*a.quality - 1) << " by "
            << held_by_text(*a.quality_facts, *a.quality) << ")\n";
    else if (a.quality)
        out << "Quality: " << *a.quality << "\n";
    else
        out << "Quality: none (" << a.quality_note << ")\n";
    const std::vector<std::int64_t> beyond = not_explained(a);
    out << "Not explained (misfit over " << fixed(misfit_limit, 0)
        << " deg): " << (beyond.empty() ? std::string("none") : "lines " + line_list(beyond)) << "\n";
    if (!a.duplicates.empty()) {
        out << "The same datum (planes and slips within " << fixed(same_datum_angle, 0)
            << " deg), counted once in the quality:";
        for (std::size_t g = 0; g < a.duplicates.size(); ++g)
            out << (g ? "; lines " : " lines ") << line_list(a.duplicates[g]);
        out << "\n";
    }
    const std::vector<std::int64_t> shearless = without_shear_stress(a);
    if (!shearless.empty())
        out << "No shear stress to predict a slip (below " << fixed(no_shear_limit, 2)
            << " of s1 - s3), no fit: " << shearless.size()
            << (shearless.size() == 1 ? " datum, line " : " data, lines ") << line_list(shearless) << "\n";
}

ordered_json axis_json(const geometry::Vector& v)
{
    const geometry::TrendPlunge a = axis(v);
    // Rounding can lift a trend just under 360 onto it: 359.996 becomes 360.00, which is the same
    // direction as 0 and is written so.
    return {{"trend", rounded(a.trend, 2) >= 360.0 ? 0.0 : rounded(a.trend, 2)}, {"plunge", rounded(a.plunge, 2)}};
}

ordered_json state_json(const StateAnswer& s)
{
    return {
        {"sigma1", axis_json(s.state.sigma1)},
        {"sigma2", axis_json(s.state.sigma2)},
        {"sigma3", axis_json(s.state.sigma3)},
        {"phi", rounded(s.state.phi, 4)},
        {"mean_misfit", std::isnan(s.mean_misfit) ? ordered_json(nullptr) : ordered_json(rounded(s.mean_misfit, 2))}};
}

ordered_json confidence_json(const Confidence& c)
{
    // nlohmann reads a braced list as an object when each element is a pair starting with a
    // string, and as an array otherwise. The outer list therefore becomes an object, and the two
    // bounds of phi an array.
    ordered_json j = {{"level", c.level},
                      {"resamples", c.resamples},
                      {"seed", c.seed},
                      {"sigma1", rounded(c.sigma1, 2)},
                      {"sigma2", rounded(c.sigma2, 2)},
                      {"sigma3", rounded(c.sigma3, 2)},
                      {"phi", {rounded(c.phi_low, 4), rounded(c.phi_high, 4)}}};
    if (c.shmax_low && c.shmax_high)
        j["shmax"] = {rounded(*c.shmax_low, 2), rounded(*c.shmax_high, 2)};
    else
        j["shmax"] = nullptr;
    j["same_best_share"] = rounded(c.same_best_share, 4);
    j["free_axes"] = c.free_axes;
    return j;
}

// Values that are absent become null instead of dropping their key, so a program finds the same
// keys in each answer.
ordered_json answer_json(const Answer& a, double misfit_limit)
{
    ordered_json j;
    j["best_grid"] = state_json(a.best_grid);
    j["best_grid"]["fitness"] = a.best_grid_fitness;
    j["best"] = state_json(a.best);
    j["r_prime"] = rounded(a.r_prime, r_prime_places(a.r_prime, 4));
    j["regime"] = a.regime;
    j["shmax"] = a.shmax ? ordered_json(rounded(*a.shmax, 2)) : ordered_json(nullptr);
    j["confidence"] = a.confidence ? confidence_json(*a.confidence) : ordered_json(nullptr);
    // The letter is wrapped in a string because a bare char would enter the JSON as a number. Of
    // quality and quality_note, one is null: the note stands only where there is no letter.
    j["quality"] = a.quality ? ordered_json(std::string(1, *a.quality)) : ordered_json(nullptr);
    j["quality_note"] = a.quality ? ordered_json(nullptr) : ordered_json(a.quality_note);
    j["misfit_limit"] = misfit_limit;
    j["not_explained"] = not_explained(a);
    j["data_count"] = a.data.size();
    j["no_shear_limit"] = no_shear_limit;
    j["no_shear_count"] = a.best.no_shear;
    j["no_shear"] = without_shear_stress(a);
    return j;
}

// What the quality counts beyond the fields above: the data counted once,
// the groups of the same datum by line, what kept the letter from the one
// above.
void add_quality_counts(ordered_json& j, const Answer& a)
{
    j["distinct_data_count"] = a.distinct_data;
    j["duplicates"] = a.duplicates;
    std::vector<std::string> held;
    for (const Criterion c : a.quality_held_by)
        held.emplace_back(criterion_name(c));
    // An empty array means a letter that nothing held back; null means there is no letter.
    j["quality_held_by"] = a.quality ? ordered_json(held) : ordered_json(nullptr);
}

// JSON's escape of a control character: its short form where it has one.
std::string control_escape(unsigned char b)
{
    switch (b) {
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", b);
        return escape;
    }
}

// The JSON text of j as nlohmann's dump(2) writes it, but every string,
// key or value, through json_string: dump would throw on a name that is
// not UTF-8.
void write_json(const ordered_json& j, int indent, std::string& out)
{
    // indent is that of the line on which the value starts. Members go two deeper, and the closing
    // bracket returns to indent; the opening one gets no indent, since the caller has already
    // written the key or the spaces before it.
    const std::string inner(std::size_t(indent + 2), ' ');
    if (j.is_object() && !j.empty()) {
        out += "{\n";
        for (auto item = j.begin(); item != j.end(); ++item) {
            out.append(item == j.begin() ? "" : ",\n").append(inner).append(json_string(item.key())).append(": ");
            write_json(*item, indent + 2, out);
        }
        out.append("\n").append(std::size_t(indent), ' ').append("}");
    } else if (j.is_array() && !j.empty()) {
        out += "[\n";
        for (auto item = j.begin(); item != j.end(); ++item) {
            out.append(item == j.begin() ? "" : ",\n").append(inner);
            write_json(*item, indent + 2, out);
        }
        out.append("\n").append(std::size_t(indent), ' ').append("]");
    } else if (j.is_string()) {
        out += json_string(j.get_ref<const std::string&>());
    } else {
        // Numbers, booleans, null and also empty objects and arrays arrive here; dump writes the
        // empty ones as {} and [] on one line. None of them holds a string, so dump cannot throw
        // over bad UTF-8.
        out += j.dump();
    }
}

} // namespace

std::string axis_text(const geometry::Vector& v)
{
    const geometry::TrendPlunge a = axis(v);
    char text[32];
    // The width of five counts the point and the decimal, so 74.7 is padded to 074.7. A trend of
    // 359.96 rounds to 360.0 and is written 000.0.
    std::snprintf(text, sizeof text, "%05.1f/%.1f", rounded(a.trend, 1) >= 360.0 ? 0.0 : rounded(a.trend, 1),
                  rounded(a.plunge, 1));
    return text;
}

// R' to as many places, at least least, as put it in its own class: a value
// just below a class boundary is not printed rounded onto it.
int r_prime_places(double r_prime, int least)
{
    const std::string regime = regime_of(r_prime);
    int places = least;
    // With least 2, 1.2499 (transtension) rounds to 1.25, which is pure strike-slip; three places
    // give 1.25 again, and four give 1.2499, back in its class. A boundary belongs to the class
    // above it, so 1.2501 may stay 1.25. The bound of 17 ends the search in any case.
    while (places < 17 && regime_of(rounded(r_prime, places)) != regime)
        ++places;
    return places;
}

// An indent of 2 makes the text fit as the value of a top-level member, as with_member places it.
std::string json_text(const ordered_json& j, int indent)
{
    std::string text;
    write_json(j, indent, text);
    return text;
}

std::string json_string(const std::string& bytes)
{
    std::string out = "\"";
    char escape[8];
    for (std::size_t at = 0; at < bytes.size();) {
        const unsigned char b = (unsigned char)bytes[at];
        const std::size_t length = utf8::character_length(bytes, at);
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\udc%02x", b);
            out += escape;
            ++at;
            continue;
        }
        if (b == '"' || b == '\\')
            out.append(1, '\\').append(1, char(b));
        else if (b < 0x20u)
            out += control_escape(b);
        else
            out.append(bytes, at, length);
        at += length;
    }
    return out + "\"";
}

std::vector<std::int64_t> not_explained(const Answer& answer)
{
    std::vector<std::int64_t> lines;
    for (const DatumAnswer& d : answer.data)
        if (d.beyond_limit)
            lines.push_back(d.datum.line);
    return lines;
}

std::vector<std::int64_t> without_shear_stress(const Answer& answer)
{
    std::vector<std::int64_t> lines;
    for (const DatumAnswer& d : answer.data)
        if (d.fit.no_shear)
            lines.push_back(d.datum.line);
    return lines;
}

void write_text_report(std::ostream& out, const ReportSource& source, const Answer& answer,
                       const Answer* without_not_explained)
{
    out << source.data_file;
    if (!source.site.empty())
        out << ", site " << printable(source.site);
    out << ": " << answer.data.size() << " data, weight function " << source.weight_number << " ("
        << weight_name(source.weight_number) << "), results in " << source.result_file << "\n";
    write_answer(out, answer, source.misfit_limit);
    // A null pointer leaves this section out; json_report leaves out the key likewise.
    if (without_not_explained) {
        out << "Without the data not explained (" << without_not_explained->data.size() << " data):\n";
        write_answer(out, *without_not_explained, source.misfit_limit);
    }
    if (!source.warnings_shown)
        for (const std::string& w : source.warnings)
            out << "Warning: " << w << "\n";
    // warnings_shown covers only the source's warnings, so the answer's own are printed either
    // way.
    for (const std::string& w : answer.warnings)
        out << "Warning: " << w << "\n";
}

std::string json_report(const ReportSource& source, const Answer& answer, const Answer* without_not_explained)
{
    ordered_json j;
    j["data_file"] = source.data_file;
    if (!source.site.empty())
        j["site"] = source.site;
    j["result_file"] = source.result_file;
    j["data_count"] = answer.data.size();
    j["weight_function"] = {{"number", source.weight_number}, {"name", weight_name(source.weight_number)}};
    const ordered_json body = answer_json(answer, source.misfit_limit);
    // The answer's fields are laid into the top-level object itself. data_count is already there:
    // it keeps its early place and receives the same value again.
    for (auto item = body.begin(); item != body.end(); ++item)
        j[item.key()] = *item;
    std::vector<std::string> warnings = source.warnings;
    warnings.insert(warnings.end(), answer.warnings.begin(), answer.warnings.end());
    j["warnings"] = warnings;
    if (without_not_explained) {
        j["without_not_explained"] = answer_json(*without_not_explained, source.misfit_limit);
        add_quality_counts(j["without_not_explained"], *without_not_explained);
    }
    add_quality_counts(j, answer);
    // The final newline completes the "\n}\n" ending that with_member looks for.
    return json_text(j) + "\n";
}

std::string csv_of_data(const Answer& answer)
{
    std::ostringstream csv;
    csv << "line,dip_direction,dip,slip_azimuth,slip_plunge,sense,misfit,weight,normal_stress,shear_stress,explained,"
           "no_shear\n";
    // Column order must follow the header above. A datum without shear stress has an empty misfit
    // cell and counts as not explained, whatever beyond_limit says.
    for (const DatumAnswer& d : answer.data) {
        // The datum's angles as the inversion took them, to a hundredth of a
        // degree (the values as written join after the other columns).
        csv << d.datum.line << ',' << fixed(d.datum.dip_direction, 2) << ',' << fixed(d.datum.dip, 2) << ','
            << fixed(d.datum.slip_azimuth, 2) << ',' << fixed(d.datum.slip_plunge, 2) << ',' << d.datum.sense << ','
            << (d.fit.no_shear ? std::string() : fixed(d.fit.misfit, 2)) << ',' << fixed(d.fit.weight, 4) << ','
            << fixed(d.fit.normal_stress, 4) << ',' << fixed(d.fit.shear_stress, 4) << ','
            << (d.beyond_limit || d.fit.no_shear ? "false" : "true") << ',' << (d.fit.no_shear ? "true" : "false")
            << "\n";
    }
    return csv.str();
}

std::string with_member(const std::string& json, const std::string& key, const std::string& value)
{
    const std::string end = "\n}\n";
    // The size is tested first because the subtraction is unsigned and would wrap for a shorter
    // text.
    if (json.size() < end.size() || json.compare(json.size() - end.size(), end.size(), end) != 0)
        throw Error("the JSON report does not end as one object");
    // value goes in as it stands, so it must already be JSON text, and key must not yet be in the
    // object, as no check is made for it. The result ends in "\n}\n" again, so further members can
    // be added in turn.
    return json.substr(0, json.size() - end.size()) + ",\n  " + json_string(key) + ": " + value + end;
}

std::string joined_csv(const std::string& csv, const std::vector<std::string>& more)
{
    std::string joined;
    // Only an estimate, taking the last cell's length for each row; the test for empty guards
    // back(), which needs an element.
    joined.reserve(csv.size() + more.size() * (more.empty() ? 0 : more.back().size() + 1));
    std::size_t row = 0;
    for (std::size_t at = 0; at < csv.size(); ++row) {
        // Rows are cut at each newline, quoted or not, so no cell may contain one. A last row
        // without a newline ends at the end of the text and gains one in the result: "a\n1" joined
        // with "b" and "2" gives "a,b\n1,2\n".
        const std::size_t end = std::min(csv.find('\n', at), csv.size());
        if (row >= more.size())
            throw Error("the CSV has more rows than the columns joined to it");
        joined.append(csv, at, end - at).append(",").append(more[row]).append("\n");
        at = end + 1;
    }
    // Row now holds the number of rows read, header included, so cells left over show here.
    if (row != more.size())
        throw Error("the CSV has fewer rows than the columns joined to it");
    return joined;
}

} // namespace tarsel::answer
