/*
 * Works out the names a run would write and looks for reasons why they cannot be written.
 * plan_outputs builds one Outputs per data file, and the checks flatten each through output_names,
 * so a name that list lacks would escape them. A check answers with a sentence, or with nullopt
 * when nothing stands in the way. RunNames keeps its names between calls, so that sites, whose
 * outputs are known only after reading, are held against everything claimed before.
 * make_report_folders is the one step here that creates anything.
 */
#include "command_line/output_plan.h"

#include "common/file_key.h"
#include "driver.h"
#include "plots/figure_files.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

namespace tarsel {

namespace fs = std::filesystem;

namespace {

// The data's own folder and last extension are dropped: folder out, data a/field.csv and ".json"
// give out/field.json. b/field.csv gives the same name, a clash left for RunNames to find.
std::string in_folder(const std::string& folder, const std::string& data, const char* extension)
{
    return (fs::path(folder) / (fs::path(data).stem().string() + extension)).string();
}

bool is_folder(const std::string& name)
{
    // With an error_code a name that is missing or cannot be looked at gives false instead of
    // throwing.
    std::error_code ec;
    return fs::is_directory(name, ec);
}

} // namespace

std::vector<std::string> output_names(const Outputs& o)
{
    std::vector<std::string> names;
    // data is left out because it is read, not written; were it listed, every plan would be
    // refused as writing over its own data file.
    for (const std::string* name : {&o.result, &o.json, &o.faults, &o.converted, &o.dihedra})
        if (!name->empty())
            names.push_back(*name);
    names.insert(names.end(), o.figures.begin(), o.figures.end());
    return names;
}

namespace {

// The outputs of a data set named data, its reports in folders or not.
Outputs outputs_of(const CommandLine& c, const std::string& data, bool several)
{
    // Filled by position, so the order must stay that of the struct's fields. A given --output is
    // taken as it stands for each data file; with two of them RunNames::add refuses the second.
    // The plot format must be a known one by now, as its lookup is dereferenced below.
    Outputs o{data, c.output.empty() ? proposed_result_name(data) : c.output, "", "", "", {}, ""};
    if (!c.plots.empty())
        for (plots::Figure figure : plots::all_figures)
            o.figures.push_back(plots::figure_path(c.plots, data, figure, *plots::format_named(c.plot_format)));
    // Each state's own figures are named once the states are known; the
    // net of them all is named now.
    if (!c.plots.empty() && c.states != CommandLine::no_states)
        o.figures.push_back(plots::states_figure_path(c.plots, data, *plots::format_named(c.plot_format)));
    if (!c.json.empty())
        o.json = several ? in_folder(c.json, data, ".json") : c.json;
    if (!c.faults.empty())
        o.faults = several ? in_folder(c.faults, data, ".csv") : c.faults;
    if (!c.dihedra.empty())
        o.dihedra = several ? in_folder(c.dihedra, data, ".csv") : c.dihedra;
    return o;
}

} // namespace

bool reports_in_folders(const CommandLine& c)
{
    // A single data file counts as several with --by-site, since it can hold many sites, each with
    // its own report.
    return c.data_files.size() > 1 || c.by_site;
}

std::vector<Outputs> plan_outputs(const CommandLine& c)
{
    std::vector<Outputs> plan;
    for (const std::string& data : c.data_files) {
        // Converted data belong to the whole data file, so the name below is added with or without
        // --by-site.
        Outputs o = c.by_site ? Outputs{data, "", "", "", "", {}, ""} : outputs_of(c, data, reports_in_folders(c));
        if (!c.convert.empty())
            o.converted = in_folder(c.convert, data, ".fdt");
        plan.push_back(o);
    }
    return plan;
}

Outputs site_outputs(const CommandLine& c, const std::string& site_data)
{
    // Always as one of several: reports_in_folders is true with --by-site even for one data file,
    // so the two must agree.
    return outputs_of(c, site_data, true);
}

RunNames::RunNames(const CommandLine& c)
{
    // The data files go in first, since the summaries below are tested against them. A constructor
    // has no answer to give, so a clash is kept in refused_ and returned by every later add.
    for (const std::string& data : c.data_files)
        data_files_.insert(file_key(data));
    for (const std::string* summary : {&c.summary, &c.summary_json})
        if (!summary->empty()) {
            const FileKey key = file_key(*summary);
            if (data_files_.count(key))
                refused_ = *summary + " would be written, but it is a data file of this run";
            else if (!outputs_.insert(key).second)
                refused_ = *summary + " would be written twice (--summary and --summary-json name one file)";
        }
}

std::optional<std::string> RunNames::add(const Outputs& o, const char* hint)
{
    if (refused_)
        return refused_;
    for (const std::string& name : output_names(o)) {
        const FileKey key = file_key(name);
        if (data_files_.count(key))
            return name + " would be written, but it is a data file of this run";
        // One insert both tests and claims the name, so two equal names within o are found too.
        // After a refusal the names before the clash stay claimed.
        if (!outputs_.insert(key).second)
            return name + " would be written twice (" + hint + ")";
    }
    return std::nullopt;
}

// Each name is looked up once, so that a run over thousands of data files
// is checked at once.
std::optional<std::string> refusal(const CommandLine& c, const std::vector<Outputs>& plan)
{
    RunNames names(c);
    for (const Outputs& o : plan)
        if (auto why = names.add(o, "two data files of the same name?"))
            return why;
    // Adds no names: with an empty plan the loop never asks, and this call is what brings out a
    // refused summary file.
    return names.add({}, "");
}

std::optional<std::string> folder_refusal(const CommandLine& c, const std::vector<Outputs>& plan)
{
    // --convert is not among these, as it names a folder in either case; make_report_folders tells
    // when that one cannot be made.
    const std::pair<const char*, const std::string*> reports[] = {
        {"--json", &c.json}, {"--faults", &c.faults}, {"--dihedra", &c.dihedra}};
    const bool several = reports_in_folders(c);
    for (const auto& [option, name] : reports) {
        if (name->empty())
            continue;
        std::error_code ec;
        if (!several && is_folder(*name))
            return std::string(option) + " " + *name + " is a folder: with one data file, " + option +
                   " names the file to write (with several, the folder of their files)";
        if (several && fs::exists(*name, ec) && !is_folder(*name))
            return std::string(option) + " " + *name +
                   " is a file: " + (c.by_site ? "with --by-site, " : "with several data files, ") + option +
                   " names the folder of their files";
    }
    for (const std::pair<const char*, const std::string*>& summary :
         {std::pair{"--summary", &c.summary}, std::pair{"--summary-json", &c.summary_json}})
        if (!summary.second->empty() && is_folder(*summary.second))
            return std::string(summary.first) + " " + *summary.second + " is a folder: " + summary.first +
                   " names the file to write";
    if (!c.output.empty() && is_folder(c.output))
        return "--output " + c.output + " is a folder: --output names the result file";
    // Comes after the options' own checks, whose messages say more; this one finds folders in the
    // way of derived names, such as a result or a figure.
    for (const Outputs& o : plan)
        for (const std::string& name : output_names(o))
            if (is_folder(name))
                return name + " would be written, but it is a folder";
    return std::nullopt;
}

std::optional<std::string> make_report_folders(const CommandLine& c)
{
    const bool several = reports_in_folders(c);
    for (const std::string* folder : {&c.json, &c.faults, &c.dihedra, &c.convert}) {
        // With a single data file the reports' options name files, and making folders of those
        // names would block the writing; --convert is a folder even then.
        if (!several && folder != &c.convert)
            continue;
        std::error_code ec;
        // create_directories returns false when the folder is already there, so is_directory has
        // to be asked first or a folder in place would be told as a failure.
        if (!folder->empty() && !fs::is_directory(*folder, ec) && !fs::create_directories(*folder, ec))
            return "the folder " + *folder + " cannot be made: " + ec.message();
    }
    return std::nullopt;
}

// Only a look: an output another run makes meanwhile is found when it is
// put in place (Existing::keep).
std::optional<std::string> existing_output(const Outputs& o, bool force)
{
    if (force)
        return std::nullopt;
    for (const std::string& name : output_names(o)) {
        std::error_code ec;
        if (fs::exists(name, ec))
            return name + " exists; --force replaces it";
    }
    return std::nullopt;
}

} // namespace tarsel

namespace tarsel {

std::optional<std::string> existing_summary(const CommandLine& c)
{
    // The two summary names borrow the json and faults fields only to pass through output_names,
    // which skips empty ones.
    Outputs summary;
    summary.json = c.summary;
    summary.faults = c.summary_json;
    return existing_output(summary, c.force);
}

std::optional<std::string> site_refusal(const CommandLine& c, RunNames& names, const Outputs& o)
{
    // Claims the site's names, so the same RunNames must serve all sites of the run for a later
    // clash to show. The folder check precedes existing_output because that one returns at once
    // with --force, which cannot turn a folder into a file.
    if (auto why = names.add(o, "two sites, or a site and a data file, of the same name?"))
        return why;
    for (const std::string& name : output_names(o))
        if (is_folder(name))
            return name + " would be written, but it is a folder";
    return existing_output(o, c.force);
}

} // namespace tarsel
