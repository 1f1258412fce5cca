// The reports of a data set separated into several stress states, as both
// programs give them: each state's text and JSON, each datum's state in the
// CSV, and the one line of the two-state check in the one-state report.
#pragma once

#include "answer/report.h"
#include "kinematics/kinematics.h"
#include "states/states.h"
#include "states/two_state_check.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace tarsel::kinematics {

// The report (of whole, the answer of all the data) with the members of
// the separation after its own: "states"
// (each state's answer as the report gives one, with its "state" number,
// its data's "lines" and its "kinematics"; kinematics holds one per state
// or none), "states_not_explained" (lines), "state_tests" and "data" (each
// datum's line, state and membership).
std::string with_states_json(const std::string& json, const answer::ReportSource& source, const answer::Answer& whole,
                             const states::StatesAnswer& s, const std::vector<Kinematics>& kinematics);

// The CSV's last two columns: "state,membership", then a row a datum (its
// state, 0 for none; its membership to three places, empty without
// resamples).
std::vector<std::string> state_columns(const states::StatesAnswer& s);

// How many states, why, and each state's report and kinematics in turn
// (whole: the answer of all the data).
void write_states_text(std::ostream& out, const answer::ReportSource& source, const answer::Answer& whole,
                       const states::StatesAnswer& s, const std::vector<Kinematics>& kinematics);

// The one-state report's line when two states explain the data better;
// empty otherwise.
std::string two_state_line(const states::TwoStateCheck& check);

} // namespace tarsel::kinematics
