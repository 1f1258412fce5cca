// The summary of a run: a row per site (per data file without --by-site)
// with the answer in short, as a printed table, a CSV file and a JSON file.
#pragma once

#include "answer/answer.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tarsel {

struct SummaryRow {
    std::string data_file, site; // site empty for a whole data file
    std::size_t data = 0;
    std::optional<answer::Answer> answer; // none: too few data
    std::string note;                     // why there is no answer, or no quality
    std::optional<int> states;            // with --states: how many the data were separated into
};

SummaryRow summary_row(const std::string& data_file, const std::string& site, const answer::Answer& a);
SummaryRow unanswered_row(const std::string& data_file, const std::string& site, std::size_t data,
                          const std::string& why);

// The table of one data file's sites, a line each, columns aligned; with
// --states a last column, the states each site was separated into (the
// CSV's and the JSON's "states" likewise, only then).
void write_summary_text(std::ostream& out, const std::string& data_file, const std::vector<SummaryRow>& rows);
// The header and a row each: data_file, site, data, the axes' trends and
// plunges, phi, r_prime, regime, shmax with its interval, quality,
// not_explained (a count), note; each number with fixed decimals.
std::string summary_csv(const std::vector<SummaryRow>& rows);
// {"program", "options", "sites": [...]} given the first two as JSON texts.
std::string summary_json(const std::vector<SummaryRow>& rows, const std::string& program, const std::string& options);

} // namespace tarsel
