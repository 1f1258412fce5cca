// The plan of a command-line run's outputs: the files each data file gives,
// and why they cannot be (two outputs one file, an output that is a data
// file of the run or a folder, a file in place without --force), before
// any work is done.
#pragma once

#include "command_line/command_line.h"

#include <optional>
#include <string>
#include <vector>

namespace tarsel {

// The files one data file gives.
struct Outputs {
    std::string data, result, json, faults; // json and faults empty when not asked for
    std::string converted;                  // the data in the data file's notation; empty when not asked for
    std::vector<std::string> figures;       // none when not asked for
    std::string dihedra;                    // the right dihedra's grid; empty when not asked for
};

// Every file one data file writes.
std::vector<std::string> output_names(const Outputs& o);

// The outputs of each data file of the run, in the run's order.
std::vector<Outputs> plan_outputs(const CommandLine& c);

// Why the outputs cannot be, or nothing: no two outputs of the run may be
// one file, and none may be a data file of the run.
std::optional<std::string> refusal(const CommandLine& c, const std::vector<Outputs>& plan);

// Why an output of the run cannot be, for a file where a folder is meant
// or a folder where a file is, or nothing.
std::optional<std::string> folder_refusal(const CommandLine& c, const std::vector<Outputs>& plan);

// Makes the folders the reports of several data files go to, and the one
// of the converted data; why one cannot be made, or nothing.
std::optional<std::string> make_report_folders(const CommandLine& c);

// The first output that exists and may not be replaced, told before the
// run's work, or nothing.
std::optional<std::string> existing_output(const Outputs& o, bool force);

} // namespace tarsel
