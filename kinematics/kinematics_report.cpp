/*
 * Turns a finished Kinematics into what the reports need: CSV columns, an indented JSON object, a
 * text paragraph and a CSV of the right dihedra's grid. The functions only read the Kinematics and
 * share no state, so they can be called in any order. Axes pass through rounded_axis before they
 * are written, so a trend near 360 comes out alike in all the outputs. Small helpers build the
 * JSON pieces and kinematics_object puts them together; csv_with_axes and json_with_kinematics
 * hand the result to the answer's report code, which joins it to a report already made.
 */
#include "kinematics/kinematics_report.h"

#include "answer/report.h"
#include "common/error.h"
#include "common/geometry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace tarsel::kinematics {

namespace {

using nlohmann::ordered_json;

// Rounded as the answer's report rounds.
using answer::fixed;
using answer::rounded;

// Trend and plunge rounded, a trend that rounds to 360 written as 0.
geometry::TrendPlunge rounded_axis(geometry::Vector v, int places)
{
    const geometry::TrendPlunge a = geometry::axis_of(v);
    const double trend = rounded(a.trend, places);
    // The test comes after rounding because rounding itself can reach the full turn: 359.96 to one
    // place is 360.0 and is returned as 0, while to two places it stays 359.96.
    return {trend >= 360.0 ? 0.0 : trend, rounded(a.plunge, places)};
}

std::string axis_text(geometry::Vector v)
{
    const geometry::TrendPlunge a = rounded_axis(v, 1);
    char text[32];
    // The trend is padded with zeros to five characters, three of them before the point, so 7.5
    // and 30 give "007.5/30.0".
    std::snprintf(text, sizeof text, "%05.1f/%.1f", a.trend, a.plunge);
    return text;
}

ordered_json axis_json(geometry::Vector v)
{
    const geometry::TrendPlunge a = rounded_axis(v, 2);
    return {{"trend", a.trend}, {"plunge", a.plunge}};
}

ordered_json values_json(const AxisTriple& a)
{
    return {rounded(a.values[0], 4), rounded(a.values[1], 4), rounded(a.values[2], 4)};
}

ordered_json triple_json(const AxisTriple& a)
{
    return {{"axes", {axis_json(a.axes[0]), axis_json(a.axes[1]), axis_json(a.axes[2])}},
            {"eigenvalues", values_json(a)}};
}

ordered_json region_json(const std::optional<Region>& r)
{
    // A missing region becomes JSON null, so the keys "full" and "empty" are there whether or not
    // such cells exist.
    if (!r)
        return nullptr;
    const geometry::TrendPlunge a = rounded_axis(r->centre, 2);
    return {{"share", rounded(r->share, 4)}, {"trend", a.trend}, {"plunge", a.plunge}};
}

ordered_json optional_json(const std::optional<double>& v, int places)
{
    return v ? ordered_json(rounded(*v, places)) : ordered_json(nullptr);
}

ordered_json cones_json(const Cones& c)
{
    // The three angles keep the order of the axes they belong to; for linked that is shortening,
    // intermediate, extension, as write_kinematics_text also reads them.
    const auto three = [](const double* v) {
        return ordered_json{rounded(v[0], 2), rounded(v[1], 2), rounded(v[2], 2)};
    };
    return {{"level", c.level},          {"resamples", c.resamples}, {"seed", c.seed},
            {"linked", three(c.linked)}, {"p_bingham", three(c.p)},  {"t_bingham", three(c.t)}};
}

ordered_json kinematics_object(const Kinematics& k)
{
    const AxisTriple& linked = k.averages.linked;
    ordered_json j;
    j["shortening"] = axis_json(linked.axes[0]);
    j["intermediate"] = axis_json(linked.axes[1]);
    j["extension"] = axis_json(linked.axes[2]);
    j["eigenvalues"] = values_json(linked);
    j["p_bingham"] = triple_json(k.averages.p);
    j["t_bingham"] = triple_json(k.averages.t);
    j["cones"] = k.cones ? cones_json(*k.cones) : ordered_json(nullptr);
    const RightDihedra& d = k.dihedra;
    j["right_dihedra"] = {{"sigma1_percent", optional_json(k.sigma1_percent, 2)},
                          {"sigma3_percent", optional_json(k.sigma3_percent, 2)},
                          {"full", region_json(d.full)},
                          {"empty", region_json(d.empty)},
                          {"max_percent", rounded(d.max_percent, 2)},
                          {"min_percent", rounded(d.min_percent, 2)},
                          {"grid_directions", d.grid.directions.size()}};
    return j;
}

std::string region_text(const std::optional<Region>& r)
{
    if (!r)
        return "none";
    // The share is a fraction of 1: 0.052 is written as 5.2%.
    return fixed(100.0 * r->share, 1) + "% of the hemisphere about " + axis_text(r->centre);
}

} // namespace

std::vector<std::string> axis_columns(const Kinematics& k)
{
    std::vector<std::string> cells{"p_trend,p_plunge,t_trend,t_plunge,b_trend,b_plunge"};
    cells.reserve(k.axes.size() + 1);
    for (const PtAxes& a : k.axes) {
        std::string row;
        // The order p, t, b has to match the header line above, since nothing else ties a value to
        // its column name.
        for (geometry::Vector v : {a.p, a.t, a.b}) {
            const geometry::TrendPlunge tp = rounded_axis(v, 2);
            if (!row.empty())
                row += ',';
            row.append(fixed(tp.trend, 2)).append(",").append(fixed(tp.plunge, 2));
        }
        cells.push_back(row);
    }
    return cells;
}

std::string kinematics_json(const Kinematics& k, int indent)
{
    // JSON escapes a line end inside a string, so each newline in the dumped text is layout and
    // can take the margin without changing a value.
    const std::string text = kinematics_object(k).dump(2);
    const std::string margin(std::size_t(indent), ' ');
    std::string out;
    out.reserve(text.size() + 64 * std::size_t(indent));
    for (char c : text) {
        out += c;
        if (c == '\n')
            out += margin;
    }
    return out;
}

void write_kinematics_text(std::ostream& out, const Kinematics& k)
{
    const AxisTriple& linked = k.averages.linked;
    out << "Kinematics (linked Bingham axes of the faults' moment tensors):\n"
        << "  shortening " << axis_text(linked.axes[0]) << "  intermediate " << axis_text(linked.axes[1])
        << "  extension " << axis_text(linked.axes[2]) << "  eigenvalues " << fixed(linked.values[0], 3) << ", "
        << fixed(linked.values[1], 3) << ", " << fixed(linked.values[2], 3) << "\n"
        << "  mean P axis " << axis_text(k.averages.p.axes[0]) << " (eigenvalue " << fixed(k.averages.p.values[0], 3)
        << "), mean T axis " << axis_text(k.averages.t.axes[0]) << " (eigenvalue " << fixed(k.averages.t.values[0], 3)
        << ")\n";
    if (k.cones)
        out << "  cones (" << fixed(k.cones->level, 1) << "%): shortening within " << fixed(k.cones->linked[0], 0)
            << " deg, intermediate within " << fixed(k.cones->linked[1], 0) << " deg, extension within "
            << fixed(k.cones->linked[2], 0) << " deg\n";
    const RightDihedra& d = k.dihedra;
    out << "Right dihedra: ";
    // This sentence names sigma1 and sigma3 together, so it is left out unless both percentages
    // are there; the JSON gives each on its own, null where it is missing.
    if (k.sigma1_percent && k.sigma3_percent)
        out << "the refined sigma1 lies where " << fixed(*k.sigma1_percent, 0)
            << "% of the faults compress, sigma3 where " << fixed(*k.sigma3_percent, 0) << "% do; ";
    out << "compressed by " << fixed(d.min_percent, 0) << " to " << fixed(d.max_percent, 0) << "%\n"
        << "  by all: " << region_text(d.full) << "; by none: " << region_text(d.empty) << "\n";
}

std::string dihedra_csv(const Kinematics& k)
{
    const RightDihedra& d = k.dihedra;
    std::string csv = "trend,plunge,percent\n";
    // A long row such as "359.50,89.50,100.00" takes 20 characters with its line end, within the
    // 24 reserved for each.
    csv.reserve(csv.size() + 24 * d.percent.size());
    for (std::size_t i = 0; i < d.percent.size(); ++i) {
        const geometry::TrendPlunge a = rounded_axis(d.grid.directions[i], 2);
        csv += fixed(a.trend, 2) + "," + fixed(a.plunge, 2) + "," + fixed(d.percent[i], 2) + "\n";
    }
    return csv;
}

std::string csv_with_axes(const std::string& csv, const Kinematics& k)
{
    // Rows are paired by position, so csv must hold the same data in the same order as k.axes for
    // each datum to get its own axes.
    return answer::joined_csv(csv, axis_columns(k));
}

std::string json_with_kinematics(const std::string& json, const Kinematics& k)
{
    return answer::with_member(json, "kinematics", kinematics_json(k, 2));
}

} // namespace tarsel::kinematics
