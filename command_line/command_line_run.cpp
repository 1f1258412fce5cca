#include "command_line/command_line_run.h"

#include "answer/answer.h"
#include "answer/report.h"
#include "cdm_file.h"
#include "common/atomic_file.h"
#include "common/error.h"
#include "common/file_key.h"
#include "common/geometry.h"
#include "common/text_file.h"
#include "driver.h"
#include "notations/notations.h"
#include "plots/figure_files.h"

#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace tarsel {

namespace fs = std::filesystem;

namespace {

// The files one data file gives.
struct Outputs {
    std::string data, result, json, faults; // json and faults empty when not asked for
    std::string converted;                  // the data in the data file's notation; empty when not asked for
    std::vector<std::string> figures;       // none when not asked for
};

std::string in_folder(const std::string& folder, const std::string& data, const char* extension)
{
    return (fs::path(folder) / (fs::path(data).stem().string() + extension)).string();
}

// Every file one data file writes.
std::vector<std::string> output_names(const Outputs& o)
{
    std::vector<std::string> names;
    for (const std::string* name : {&o.result, &o.json, &o.faults, &o.converted})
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
        Outputs o{data, c.output.empty() ? proposed_result_name(data) : c.output, "", "", "", {}};
        if (!c.plots.empty())
            for (plots::Figure figure : plots::all_figures)
                o.figures.push_back(plots::figure_path(c.plots, data, figure, *plots::format_named(c.plot_format)));
        if (!c.json.empty())
            o.json = several ? in_folder(c.json, data, ".json") : c.json;
        if (!c.faults.empty())
            o.faults = several ? in_folder(c.faults, data, ".csv") : c.faults;
        if (!c.convert.empty())
            o.converted = in_folder(c.convert, data, ".fdt");
        plan.push_back(o);
    }
    return plan;
}

// Why the outputs cannot be, or nothing: no two outputs of the run may be
// one file, and none may be a data file of the run. Each name is looked up
// once, so that a run over thousands of data files is checked at once.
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

bool is_folder(const std::string& name)
{
    std::error_code ec;
    return fs::is_directory(name, ec);
}

// Why an output of the run cannot be, for a file where a folder is meant
// or a folder where a file is, or nothing.
std::optional<std::string> folder_refusal(const CommandLine& c, const std::vector<Outputs>& plan)
{
    const std::pair<const char*, const std::string*> reports[] = {{"--json", &c.json}, {"--faults", &c.faults}};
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

// The folders the reports of several data files go to, and the one of
// the converted data.
std::optional<std::string> make_report_folders(const CommandLine& c)
{
    const bool several = c.data_files.size() > 1;
    for (const std::string* folder : {&c.json, &c.faults, &c.convert}) {
        if (!several && folder != &c.convert)
            continue;
        std::error_code ec;
        if (!folder->empty() && !fs::is_directory(*folder, ec) && !fs::create_directories(*folder, ec))
            return "the folder " + *folder + " cannot be made: " + ec.message();
    }
    return std::nullopt;
}

// A data error as a line of the file; anything else as the error says it.
std::string error_line(const std::string& data_file, const Error& e)
{
    if (e.routine == "read_notation") {
        if (e.line)
            return data_file + ":" + std::to_string(*e.line) + ": " + e.message;
        return e.message.rfind("File ", 0) == 0 ? e.message : data_file + ": " + e.message;
    }
    if (e.routine != "read_data_file")
        return data_file + ": " + (e.detail.empty() ? e.message : e.detail);
    std::string at = data_file;
    if (e.line)
        at.append(":").append(std::to_string(*e.line));
    at.append(": ");
    if (e.message == "Invalid data at line number") {
        const std::string datum = "datum " + std::to_string(e.number.value_or(0)) + " cannot be read";
        if (!e.reason.empty())
            return at + datum + ": " + e.reason;
        return at + datum + " (five values are needed: dip direction, dip, slip azimuth, slip plunge, sense)";
    }
    if (e.message == "Invalid sense in the line number")
        return at + "datum " + std::to_string(e.number.value_or(0)) + " has a sense other than N, R, D or S";
    if (e.message.rfind("Line longer", 0) == 0)
        return at + "the line is longer than 65536 characters";
    if (e.message.rfind("More data", 0) == 0)
        return at + "more data than the limit of 32767";
    return e.detail.empty() ? at + e.message : e.detail;
}

// The outputs that exist and may not be replaced, told before the run's
// work. Only a look: an output another run makes meanwhile is found when
// it is put in place (Existing::keep).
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

struct OpenOutputs {
    std::unique_ptr<AtomicFile> result, json, faults, converted;
};

Existing existing_files(const CommandLine& c)
{
    return c.force ? Existing::replace : Existing::keep;
}

OpenOutputs open_outputs(const Outputs& o, Existing existing)
{
    OpenOutputs files;
    files.result = open_result_file(o.result, existing);
    if (!o.json.empty())
        files.json = std::make_unique<AtomicFile>(o.json, existing);
    if (!o.faults.empty())
        files.faults = std::make_unique<AtomicFile>(o.faults, existing);
    if (!o.converted.empty())
        files.converted = std::make_unique<AtomicFile>(o.converted, existing);
    return files;
}

answer::Options answer_options(const CommandLine& c)
{
    answer::Options options;
    options.weight_number = c.weight_number;
    options.resamples = c.bootstrap;
    options.seed = c.seed;
    options.confidence = c.confidence;
    options.misfit_limit = c.misfit_limit;
    return options;
}

answer::Answer answer_of(const RankedRun& run, const std::vector<std::int64_t>& lines, const answer::Options& options)
{
    // The resampling reads the rows of the leading candidates alone: scored
    // afresh, they spare the run a table of the whole grid.
    answer::LeadingCandidates leading;
    if (options.resamples > 0)
        leading = answer::score_leading_candidates(*run.ranked, run.data, options.weight_number,
                                                   answer::leading_candidate_count(run.data.size()));
    const answer::Inversion inversion{&run.data, &lines, run.ranked, &leading};
    return answer::answer_question(inversion, options);
}

// The data the first answer does not explain left out, and their lines.
std::pair<FaultSlipData, std::vector<std::int64_t>> explained_only(const answer::Answer& a)
{
    std::pair<FaultSlipData, std::vector<std::int64_t>> kept;
    for (const answer::DatumAnswer& d : a.data)
        if (!d.beyond_limit) {
            kept.first.push_back(d.datum);
            kept.second.push_back(d.line);
        }
    return kept;
}

void write_text(AtomicFile& file, const std::string& text)
{
    file.write(text.data(), text.size());
    file.commit();
}

// A data file as the command line reads it: in its notation, each azimuth
// turned by the declination, every datum checked.
struct CheckedData {
    FaultSlipData data;
    std::vector<std::int64_t> lines;
    std::vector<notations::Datum> canonical;
    std::vector<notations::Warning> warnings;
};

// The remark after the fifth value of each datum's first line, as the
// data file's reader leaves it unread.
void add_remarks(const std::string& file, std::vector<notations::Datum>& data)
{
    TextFile text(file, LineEnds::cr_or_lf, true); // the lines as the data file's reader counts them
    for (notations::Datum& d : data) {
        std::optional<std::string_view> line;
        while (std::int64_t(text.line_number()) < d.line && (line = text.next_line()))
            ;
        if (line)
            d.remark = notations::remark_after_values(*line, 5);
    }
}

CheckedData read_checked(const CommandLine& c, const std::string& file)
{
    CheckedData read;
    if (c.format.empty()) {
        // The data file's own reader, as the dialogue reads it.
        const FaultSlipData data = read_data_file(file, &read.lines);
        for (std::size_t k = 0; k < data.size(); ++k) {
            const FaultSlipDatum& f = data[k];
            notations::Datum d{f.dip_direction, f.dip, f.slip_azimuth, f.slip_plunge, f.sense, read.lines[k], ""};
            d.sense = char(std::toupper(static_cast<unsigned char>(d.sense)));
            if (c.declination != 0.0) {
                d.dip_direction = geometry::azimuth_in_turn(d.dip_direction + c.declination);
                d.slip_azimuth = geometry::azimuth_in_turn(d.slip_azimuth + c.declination);
            }
            read.canonical.push_back(d);
        }
        if (!c.convert.empty())
            add_remarks(file, read.canonical);
    } else {
        read.canonical = notations::read_notation_file(file, *notations::notation_named(c.format), c.declination);
    }
    // An inversion of nothing would leave a result file of no meaning.
    if (read.canonical.empty())
        throw Error("read_notation", "the file holds no datum");
    read.warnings = notations::check_data(read.canonical);
    read.data.clear();
    read.lines.clear();
    for (const notations::Datum& d : read.canonical) {
        FaultSlipDatum f;
        f.dip_direction = float(d.dip_direction);
        f.dip = float(d.dip);
        f.slip_azimuth = float(d.slip_azimuth);
        f.slip_plunge = float(d.slip_plunge);
        f.sense = d.sense;
        read.data.push_back(f);
        read.lines.push_back(d.line);
    }
    return read;
}

class Progress {
public:
    Progress(std::ostream& err, bool shown, const std::string& file) : err_(err), shown_(shown), file_(file) {}
    ~Progress()
    {
        if (shown_)
            err_ << "\r\033[K" << std::flush;
    }
    void stage(const char* text)
    {
        if (shown_)
            err_ << "\r\033[KTarsel: " << file_ << ": " << text << std::flush;
    }
    // How far the fill is, in whole percent, each step once.
    std::function<void(double)> fill()
    {
        if (!shown_)
            return {};
        return [this](double share) {
            const int percent = int(share * 100.0);
            if (percent == percent_)
                return;
            percent_ = percent;
            err_ << "\r\033[KTarsel: " << file_ << ": scoring the candidates " << percent << "%" << std::flush;
        };
    }

private:
    std::ostream& err_;
    bool shown_;
    std::string file_;
    int percent_ = -1;
};

// One data file to its outputs; false after telling why it failed.
bool run_one(const CommandLine& c, const Outputs& o, std::ostream& out, std::ostream& err, bool progress)
{
    if (auto why = existing_output(o, c.force)) {
        err << "Tarsel: " << *why << "\n";
        return false;
    }
    try {
        Progress shown(err, progress, o.data);
        // The outputs are put in place in a fixed order: the result file,
        // the JSON report, the CSV, the converted data, the figures. The
        // first that finds a file in its place (without --force) ends the
        // run; those before it stay.
        OpenOutputs files = open_outputs(o, existing_files(c));
        shown.stage("reading the data");
        CheckedData read = read_checked(c, o.data);
        std::vector<std::string> warnings;
        for (const notations::Warning& w : read.warnings) {
            err << "Tarsel: " << o.data << ":" << w.line << ": warning: " << w.text << "\n";
            warnings.push_back("line " + std::to_string(w.line) + ": " + w.text);
        }
        shown.stage("ranking the grid");
        RankedRun run;
        run.with_table = false; // the result file and the answer need the sums alone
        std::ostream quiet(nullptr);
        CDM_inversion(std::move(read.data), std::move(read.lines), *files.result, c.weight_number, quiet,
                      FitnessFill::fast, nullptr, &run, shown.fill());
        shown.stage("answering");
        const answer::Options options = answer_options(c);
        const answer::Answer first = answer_of(run, run.first_lines, options);
        std::optional<answer::Answer> second;
        if (c.drop_not_explained) {
            auto [kept, lines] = explained_only(first);
            if (!kept.empty() && kept.size() < first.data.size()) {
                shown.stage("ranking again without the data not explained");
                RankedRun again = rank_data(std::move(kept), c.weight_number, FitnessFill::fast, false);
                second = answer_of(again, lines, options);
            }
        }
        const answer::ReportSource source{o.data, o.result, c.weight_number, c.misfit_limit, warnings};
        const answer::Answer* without = second ? &*second : nullptr;
        if (files.json)
            write_text(*files.json, answer::json_report(source, first, without));
        if (files.faults)
            write_text(*files.faults, answer::csv_of_data(first));
        if (files.converted)
            write_text(*files.converted, notations::fdt_text(read.canonical));
        if (!c.quiet)
            answer::write_text_report(out, source, first, without);
        if (!c.plots.empty()) {
            // After the result and the report, which stay whatever becomes
            // of the figures.
            shown.stage("drawing the figures");
            std::error_code ec;
            if (!fs::is_directory(c.plots, ec) && !fs::create_directories(c.plots, ec))
                throw Error("the folder " + c.plots + " for the figures cannot be made: " +
                            (ec ? ec.message() : std::string("a file of that name exists")));
            plots::write_figures(c.plots, *plots::format_named(c.plot_format),
                                 {o.data, c.weight_number, c.misfit_limit}, first, plots::module_drawing(),
                                 existing_files(c));
            if (const std::optional<std::string> boxes = plots::figures_warning())
                err << "Tarsel: " << *boxes << "\n";
        }
        return true;
    } catch (const TargetExists& e) {
        err << "Tarsel: " << e.target << " was made while this run went on; --force replaces it\n";
    } catch (const Error& e) {
        err << "Tarsel: " << error_line(o.data, e) << "\n";
    } catch (const std::bad_alloc&) {
        err << "Tarsel: " << o.data << ": not enough memory to invert it\n";
    } catch (const std::exception& e) {
        // Any other failure, a library's, ends this data file alone, named.
        err << "Tarsel: " << o.data << ": " << e.what() << "\n";
    }
    return false;
}

} // namespace

int run_command_line(const CommandLine& c, std::ostream& out, std::ostream& err, bool progress)
{
    const std::vector<Outputs> plan = plan_outputs(c);
    if (auto why = refusal(c, plan)) {
        err << "Tarsel: " << *why << "\n";
        return 2;
    }
    if (auto why = folder_refusal(c, plan)) {
        err << "Tarsel: " << *why << "\n";
        return 2;
    }
    if (auto why = make_report_folders(c)) {
        err << "Tarsel: " << *why << "\n";
        return 1;
    }
    bool all = true;
    for (const Outputs& o : plan)
        all = run_one(c, o, out, err, progress) && all;
    return all ? 0 : 1;
}

} // namespace tarsel
