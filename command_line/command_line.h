// Tarsel's command line: with arguments it runs without prompts, for
// scripts; without them it is the console dialogue.
//
//   Tarsel [options] DATA_FILE...
#pragma once

#include "common/version.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarsel {

struct CommandLine {
    std::vector<std::string> data_files;
    int weight_number = 2;
    std::string output;       // the result file; empty: the data file's name with .cdm
    bool force = false;       // replace existing output files
    std::string json, faults; // the JSON report and the CSV of the data; empty: none
    std::string dihedra;      // the right dihedra's grid as CSV; empty: none
    int bootstrap = 1000;     // resamples; 0: no confidence and no quality
    std::uint64_t seed = 1;
    double confidence = 95.0;   // percent
    double misfit_limit = 30.0; // degrees
    bool drop_not_explained = false;
    bool quiet = false;
    std::string format;       // the data files' notation (notations/notations.h); empty: the data file's own
    double declination = 0.0; // degrees east, added to every azimuth and strike
    std::string convert;      // the folder of the data rewritten in the data file's notation; empty: none
    // A table's reading (notations::ReadOptions): its columns in place of a
    // header ("-" skips one), every datum's sense, a spreadsheet's sheet, the
    // site's column; incomplete data left out instead of an error.
    std::vector<std::string> columns;
    char sense = 0;
    std::string sheet, site_column;
    bool skip_incomplete = false;
    std::string plots;               // the folder of the figures; empty: none
    std::string plot_format = "png"; // png, svg or pdf
    bool by_site = false;            // each site of a data file inverted apart
    std::string summary;             // a CSV row per site (or data file); empty: none
    std::string summary_json;        // the same as JSON; empty: none
    // --states: the stress states the data are separated into; no_states
    // without the option (one answer, and the two-state check), 0 for auto
    // (the number chosen by the data), or 1 to 5.
    int states = no_states;
    static constexpr int no_states = -1;
};

// The program's name and version, as --version and the JSON reports give them.
inline constexpr const char* program_name = "Tarsel";
inline constexpr const char* program_version = tarsel_version;

// What the words ask for: a run, or a text and an exit status (the help or
// the version, status 0, for standard output; one line saying what is wrong,
// status 2, for standard error).
struct ParsedCommandLine {
    std::optional<CommandLine> run;
    std::string text;
    int status = 0;
};

// args are the words after the program's name.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

} // namespace tarsel
