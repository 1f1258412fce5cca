// The kinematics as the reports give them: CSV columns of each datum's
// axes, the JSON object "kinematics", a paragraph of the text report and
// the right dihedra's grid as CSV. Axes at their lower ends, trend and
// plunge in degrees.
#pragma once

#include "kinematics/kinematics.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace tarsel::kinematics {

// "p_trend,p_plunge,t_trend,t_plunge,b_trend,b_plunge", then for each datum
// its six values, 2 decimals.
std::vector<std::string> axis_columns(const Kinematics& k);

// The object as JSON text laid out as the answer's report lays out its
// own at depth indent (the opening brace not indented).
std::string kinematics_json(const Kinematics& k, int indent);

// A short paragraph for the text report.
void write_kinematics_text(std::ostream& out, const Kinematics& k);

// "trend,plunge,percent" and a row per direction of the grid.
std::string dihedra_csv(const Kinematics& k);

// The answer's CSV of the data (answer/report.h: csv_of_data) with the
// axes' columns after its own. Throws Error when the rows do not match.
std::string csv_with_axes(const std::string& csv, const Kinematics& k);
// The answer's JSON report with the object "kinematics" as its last
// member. Throws Error when the report does not end as one object.
std::string json_with_kinematics(const std::string& json, const Kinematics& k);

} // namespace tarsel::kinematics
