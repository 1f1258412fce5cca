// The plan of a command-line run's outputs: the files each data file gives,
// and why they cannot be (two outputs one file, an output that is a data
// file of the run or a folder, a file in place without --force), before
// any work is done.
#pragma once

#include "command_line/command_line.h"
#include "common/file_key.h"

#include <optional>
#include <set>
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

// The outputs of each data file of the run, in the run's order. With
// --by-site a data file's own are its converted data alone: its sites'
// are known once it is read (site_outputs).
std::vector<Outputs> plan_outputs(const CommandLine& c);
// The outputs of a site of a data file, named as those of a data file of
// several would be if its name were site_data (sites.h: site_data_name).
Outputs site_outputs(const CommandLine& c, const std::string& site_data);
// Whether --json, --faults and --dihedra name folders: with several data
// files, or sites.
bool reports_in_folders(const CommandLine& c);

// The names a run writes as far as they are known, and its data files.
class RunNames {
public:
    // The data files and the summary's files of the run.
    explicit RunNames(const CommandLine& c);
    // Why o's outputs cannot be (one of them already written by the run, or
    // a data file of it), or nothing, after adding them; hint ends the
    // sentence of a name written twice.
    std::optional<std::string> add(const Outputs& o, const char* hint);

private:
    std::set<FileKey> data_files_, outputs_;
    std::optional<std::string> refused_; // a summary's file that cannot be
};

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
// The same for the summary's files.
std::optional<std::string> existing_summary(const CommandLine& c);
// Why a site's outputs cannot be: refused by the run's names, a folder, or
// (without --force) a file in place; or nothing.
std::optional<std::string> site_refusal(const CommandLine& c, RunNames& names, const Outputs& o);

} // namespace tarsel
