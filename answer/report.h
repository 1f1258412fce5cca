// The answer as the geologist reads it: a short text page, a JSON object
// for programs, and a CSV row per datum for a spreadsheet.
#pragma once

#include "answer/answer.h"

#include <nlohmann/json_fwd.hpp>

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tarsel::answer {

// Figures are given to the places a field geologist can use; rounding them
// also keeps the reports the same where two machines' last bits differ.
// Never -0.
double rounded(double v, int places);
// The same as text with that many places.
std::string fixed(double v, int places);

// An axis as the text report writes it: trend/plunge to 0.1 degree, the
// trend in three digits (074.7/10.7).
std::string axis_text(const geometry::Vector& v);
// R' to as many places, at least least, as put it in its own class: a value
// just below a class boundary is not printed rounded onto it.
int r_prime_places(double r_prime, int least);

// What the report says about where the answer comes from.
struct ReportSource {
    std::string data_file;
    std::string result_file; // the CDM file written
    int weight_number = 2;
    double misfit_limit = 30.0;
    std::vector<std::string> warnings; // about the data as read, before the answer's own
    // The warnings were shown on a terminal as they were found: the text
    // report leaves them out (the JSON keeps them).
    bool warnings_shown = false;
    std::string site; // the site of the data file inverted apart; empty: the whole file
};

// A page a geologist reads in ten seconds.
void write_text_report(std::ostream& out, const ReportSource& source, const Answer& answer,
                       const Answer* without_not_explained = nullptr);
// One JSON object (docs in the README); without_not_explained, when given,
// under the key of that name.
std::string json_report(const ReportSource& source, const Answer& answer,
                        const Answer* without_not_explained = nullptr);
// A string as a JSON string, quotes included, losslessly for bytes that
// are not UTF-8 (file names on Linux are bytes): valid UTF-8 is written as
// it is, and each other byte b as the escape \udcXX (XX its hex, 80 to ff),
// the lone surrogate U+DC00 + b that Python's surrogateescape decodes it
// to; a reader that encodes the string back with surrogateescape gets the
// bytes. Quotes, backslashes and control characters are escaped as JSON
// requires.
std::string json_string(const std::string& bytes);
// A JSON report with one more member, last: the report is one object, its
// text ending in "\n}\n". Throws Error when it does not end so.
std::string with_member(const std::string& json, const std::string& key, const std::string& value);
// A CSV with more columns after its own, a cell of them (comma-separated
// text) for the header and for each row. Throws Error when the rows do not
// match.
std::string joined_csv(const std::string& csv, const std::vector<std::string>& more);
// The JSON text of j as nlohmann's dump(2) writes it, indented by indent
// beyond its first line, every string through json_string.
std::string json_text(const nlohmann::ordered_json& j, int indent = 0);
// The header line and a row per datum.
std::string csv_of_data(const Answer& answer);

// The line numbers of the data beyond the misfit limit.
std::vector<std::int64_t> not_explained(const Answer& answer);
// The line numbers of the data whose planes have no shear stress under the
// refined state (misfit.h's no_shear_limit): no misfit, no fit.
std::vector<std::int64_t> without_shear_stress(const Answer& answer);

} // namespace tarsel::answer
