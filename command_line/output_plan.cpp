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

std::string in_folder(const std::string& folder, const std::string& data, const char* extension)
{
    return (fs::path(folder) / (fs::path(data).stem().string() + extension)).string();
}

bool is_folder(const std::string& name)
{
    std::error_code ec;
    return fs::is_directory(name, ec);
}

} // namespace

std::vector<std::string> output_names(const Outputs& o)
{
    std::vector<std::string> names;
    for (const std::string* name : {&o.result, &o.json, &o.faults, &o.converted, &o.dihedra})
        if (!name->empty())
            names.push_back(*name);
    names.insert(names.end(), o.figures.begin(), o.figures.end());
    return names;
}

std::vector<Outputs> plan_outputs(const CommandLine& c)
{
    std::vector<Outputs> plan;
    const bool several = c.data_files.size() > 1;
    for (const std::string& data : c.data_files) {
        Outputs o{data, c.output.empty() ? proposed_result_name(data) : c.output, "", "", "", {}, ""};
        if (!c.plots.empty())
            for (plots::Figure figure : plots::all_figures)
                o.figures.push_back(plots::figure_path(c.plots, data, figure, *plots::format_named(c.plot_format)));
        if (!c.json.empty())
            o.json = several ? in_folder(c.json, data, ".json") : c.json;
        if (!c.faults.empty())
            o.faults = several ? in_folder(c.faults, data, ".csv") : c.faults;
        if (!c.dihedra.empty())
            o.dihedra = several ? in_folder(c.dihedra, data, ".csv") : c.dihedra;
        if (!c.convert.empty())
            o.converted = in_folder(c.convert, data, ".fdt");
        plan.push_back(o);
    }
    return plan;
}

// Each name is looked up once, so that a run over thousands of data files
// is checked at once.
std::optional<std::string> refusal(const CommandLine& c, const std::vector<Outputs>& plan)
{
    std::set<FileKey> data_files;
    for (const std::string& data : c.data_files)
        data_files.insert(file_key(data));
    std::set<FileKey> outputs;
    for (const Outputs& o : plan)
        for (const std::string& name : output_names(o)) {
            const FileKey key = file_key(name);
            if (data_files.count(key))
                return name + " would be written, but it is a data file of this run";
            if (!outputs.insert(key).second)
                return name + " would be written twice (two data files of the same name?)";
        }
    return std::nullopt;
}

std::optional<std::string> folder_refusal(const CommandLine& c, const std::vector<Outputs>& plan)
{
    const std::pair<const char*, const std::string*> reports[] = {
        {"--json", &c.json}, {"--faults", &c.faults}, {"--dihedra", &c.dihedra}};
    for (const auto& [option, name] : reports) {
        if (name->empty())
            continue;
        std::error_code ec;
        if (plan.size() == 1 && is_folder(*name))
            return std::string(option) + " " + *name + " is a folder: with one data file, " + option +
                   " names the file to write (with several, the folder of their files)";
        if (plan.size() > 1 && fs::exists(*name, ec) && !is_folder(*name))
            return std::string(option) + " " + *name + " is a file: with several data files, " + option +
                   " names the folder of their files";
    }
    if (!c.output.empty() && is_folder(c.output))
        return "--output " + c.output + " is a folder: --output names the result file";
    for (const Outputs& o : plan)
        for (const std::string& name : output_names(o))
            if (is_folder(name))
                return name + " would be written, but it is a folder";
    return std::nullopt;
}

std::optional<std::string> make_report_folders(const CommandLine& c)
{
    const bool several = c.data_files.size() > 1;
    for (const std::string* folder : {&c.json, &c.faults, &c.dihedra, &c.convert}) {
        if (!several && folder != &c.convert)
            continue;
        std::error_code ec;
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
