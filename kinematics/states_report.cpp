/*
 * Writes the separation of a data set into stress states as JSON members, CSV columns and text.
 * The JSON and text writers take the answer of all the data beside the separation, because the
 * latter names data by place and line_by_place turns places into line numbers. Each state is
 * reported by the answer's own report code, with its kinematics added when given. The kinematics
 * vector must be empty or hold one entry per state, in the states' order, as it is indexed by
 * state number.
 */
#include "kinematics/states_report.h"

#include "common/error.h"
#include "kinematics/kinematics_report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>

namespace tarsel::kinematics {

namespace {

using nlohmann::ordered_json;

// A JSON text laid out at depth 0 moved to depth indent: every line after
// the first indented so much more (a JSON text's strings hold no line end).
std::string indented(const std::string& text, int indent)
{
    // Only line ends trigger the padding, so the caller has to place the first line itself and
    // drop a final line end, which would otherwise leave trailing blanks.
    std::string moved;
    const std::string pad(std::size_t(indent), ' ');
    for (const char ch : text) {
        moved.push_back(ch);
        if (ch == '\n')
            moved += pad;
    }
    return moved;
}

std::vector<std::int64_t> lines_of(const answer::Answer& a)
{
    std::vector<std::int64_t> lines;
    for (const answer::DatumAnswer& d : a.data)
        lines.push_back(d.datum.line);
    return lines;
}

std::string state_json(const answer::ReportSource& source, const answer::Answer& a, std::size_t number,
                       const Kinematics* k)
{
    // The data's warnings are the report's own; a state repeats none.
    answer::ReportSource own = source;
    own.warnings.clear();
    // Each with_member call takes the text the previous one returned, so the members follow the
    // report's own in the order state, lines, kinematics.
    std::string json = answer::with_member(answer::json_report(own, a), "state", std::to_string(number));
    json = answer::with_member(json, "lines", answer::json_text(ordered_json(lines_of(a)), 2));
    // A null k leaves the member out altogether rather than writing it as null.
    if (k)
        json = answer::with_member(json, "kinematics", kinematics_json(*k, 2));
    return json;
}

ordered_json tests_json(const states::StatesAnswer& s)
{
    ordered_json tests = ordered_json::array();
    for (const states::FurtherStateTest& t : s.tests)
        tests.push_back({{"states", t.states},
                         {"gain", t.gain},
                         {"simulated", t.simulated},
                         {"fewest_data", t.fewest_data},
                         {"passed", t.passed}});
    return tests;
}

// The line of every datum of the data as given, by its place: whole is
// the answer of them all, in their order.
std::vector<std::int64_t> line_by_place(const answer::Answer& whole, const states::StatesAnswer& s)
{
    // Places in s are used as indices into the lines, so a difference in size is refused before
    // any lookup. Equal sizes do not prove equal order; that is for the caller to keep.
    if (whole.data.size() != s.data.size())
        throw Error("the states are of other data than the answer");
    return lines_of(whole);
}

std::string ordinal(int n)
{
    static const char* const words[] = {"first", "second", "third", "fourth", "fifth", "sixth"};
    // Words serve 1 to 6; beyond them the number is written out, so 7 gives "7th".
    return n >= 1 && n <= 6 ? words[n - 1] : std::to_string(n) + "th";
}

// What the tests of a further state found, in words.
std::string tests_text(const states::StatesAnswer& s)
{
    if (s.tests.empty())
        return "as asked for";
    std::string text = "chosen by the data:";
    for (std::size_t i = 0; i < s.tests.size(); ++i) {
        const states::FurtherStateTest& t = s.tests[i];
        // t.states counts the states already there, and the test is of one more: t.states of 1
        // reads "a second state".
        text += std::string(i ? ";" : "") + " a " + ordinal(t.states + 1) + " state ";
        // A state with too few data is turned down on that ground alone, so its gain and the
        // simulated gains are not mentioned.
        if (t.fewest_data < states::least_state_data) {
            text += "would explain only " + std::to_string(t.fewest_data) + " data, not kept";
            continue;
        }
        // The largest simulated gain is the one quoted. A passed test with gain 40 and 99
        // simulated gains up to 25 reads "gains 40, at most 25 on 99 null sets: kept"; a failed
        // one whose largest is 52 reads "gains 40, 52 on a null set: not kept".
        const std::int64_t most = t.simulated.empty() ? 0 : *std::max_element(t.simulated.begin(), t.simulated.end());
        text += "gains " + std::to_string(t.gain) + ", " + (t.passed ? "at most " : "") + std::to_string(most) +
                " on " + (t.passed ? std::to_string(t.simulated.size()) + " null sets" : "a null set") + ": " +
                (t.passed ? "kept" : "not kept");
    }
    return text;
}

std::string lines_text(const std::vector<std::int64_t>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? ", " : "") + std::to_string(lines[i]);
    return text;
}

} // namespace

std::string with_states_json(const std::string& json, const answer::ReportSource& source, const answer::Answer& whole,
                             const states::StatesAnswer& s, const std::vector<Kinematics>& kinematics)
{
    // The array is put together as text because each state's report is already laid out JSON. Its
    // objects start at column 4, and indented moves their remaining lines by the same 4.
    std::string array = "[";
    for (std::size_t k = 0; k < s.states.size(); ++k) {
        std::string one = state_json(source, s.states[k], k + 1, kinematics.empty() ? nullptr : &kinematics[k]);
        one.pop_back(); // its line end: the array goes on
        array += (k ? ",\n    " : "\n    ") + indented(one, 4);
    }
    array += "\n  ]";
    std::string out = answer::with_member(json, "states", array);
    // This throws when whole and s differ in size, and the loops below rely on that check when
    // they index lines.
    const std::vector<std::int64_t> lines = line_by_place(whole, s);
    std::vector<std::int64_t> unexplained;
    ordered_json data = ordered_json::array();
    for (std::size_t j = 0; j < s.data.size(); ++j) {
        const states::DatumState& d = s.data[j];
        data.push_back(
            {{"line", lines[j]},
             {"state", d.state},
             {"membership", d.membership ? ordered_json(answer::rounded(*d.membership, 3)) : ordered_json(nullptr)}});
    }
    // not_explained holds places in the data, not line numbers, so each is looked up before it is
    // reported.
    for (const std::size_t j : s.not_explained)
        unexplained.push_back(lines[j]);
    out = answer::with_member(out, "states_not_explained", answer::json_text(ordered_json(unexplained), 2));
    out = answer::with_member(out, "state_tests", answer::json_text(tests_json(s), 2));
    return answer::with_member(out, "data", answer::json_text(data, 2));
}

std::vector<std::string> state_columns(const states::StatesAnswer& s)
{
    std::vector<std::string> rows{"state,membership"};
    // Without a membership the row still ends in its comma, "2," beside "2,0.953", so the number
    // of columns stays the same.
    for (const states::DatumState& d : s.data)
        rows.push_back(std::to_string(d.state) + "," + (d.membership ? answer::fixed(*d.membership, 3) : ""));
    return rows;
}

void write_states_text(std::ostream& out, const answer::ReportSource& source, const answer::Answer& whole,
                       const states::StatesAnswer& s, const std::vector<Kinematics>& kinematics)
{
    const std::size_t count = s.states.size();
    out << "Stress states: " << count << ", " << tests_text(s) << "\n";
    // A single state is written without a state heading or the list of unexplained data, and
    // returns before whole is looked at.
    if (count == 1) {
        answer::write_text_report(out, source, s.states[0]);
        if (!kinematics.empty())
            write_kinematics_text(out, kinematics[0]);
        return;
    }
    const std::vector<std::int64_t> lines = line_by_place(whole, s);
    std::vector<std::int64_t> unexplained;
    for (const std::size_t j : s.not_explained)
        unexplained.push_back(lines[j]);
    out << "Data no state explains: "
        << (unexplained.empty() ? "none" : std::to_string(unexplained.size()) + ", lines " + lines_text(unexplained))
        << "\n";
    for (std::size_t k = 0; k < count; ++k) {
        out << "\nState " << k + 1 << " of " << count << " (" << s.states[k].data.size() << " data):\n";
        // A copy for each state, so that clearing the warnings leaves the caller's source
        // untouched.
        answer::ReportSource own = source;
        // The data's warnings head the first state's report alone.
        if (k > 0)
            own.warnings.clear();
        answer::write_text_report(out, own, s.states[k]);
        if (!kinematics.empty())
            write_kinematics_text(out, kinematics[k]);
    }
}

std::string two_state_line(const states::TwoStateCheck& check)
{
    // An empty string tells the caller there is nothing to add to the report.
    if (!check.two_better)
        return "";
    // The number explained is set against the data scored, which is capped at check_most_data. If
    // that cap were 200, 90 explained out of 300 unexplained would read "90 of the 200 scored of
    // the data not explained"; at or below the cap the word "scored" is dropped.
    return "Two states explain these data better than one: a second state explains " +
           std::to_string(check.second_explains) + " of the " +
           std::to_string(std::min(check.unexplained, states::check_most_data)) +
           (check.unexplained > states::check_most_data ? " scored of the data not explained" : " data not explained") +
           " (Tarsel --states auto separates them)";
}

} // namespace tarsel::kinematics
