#include "command_line/command_line_run.h"

#include "answer/answer.h"
#include "answer/data_columns.h"
#include "answer/quality.h"
#include "answer/report.h"
#include "answer/run_answer.h"
#include "cdm_file.h"
#include "command_line/checked_data.h"
#include "command_line/error_lines.h"
#include "command_line/output_plan.h"
#include "command_line/progress.h"
#include "command_line/run_record.h"
#include "command_line/sites.h"
#include "command_line/summary.h"
#include "common/atomic_file.h"
#include "common/error.h"
#include "inversion.h"
#include "kinematics/kinematics.h"
#include "kinematics/kinematics_report.h"
#include "kinematics/states_report.h"
#include "notations/notations.h"
#include "plots/figure_files.h"
#include "states/states.h"
#include "states/two_state_check.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tarsel {

namespace fs = std::filesystem;

namespace {

struct OpenOutputs {
    std::unique_ptr<AtomicFile> result, json, faults, converted, dihedra;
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
    if (!o.dihedra.empty())
        files.dihedra = std::make_unique<AtomicFile>(o.dihedra, existing);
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

// The data the first answer explains.
FaultSlipData explained_only(const answer::Answer& a)
{
    FaultSlipData kept;
    for (const answer::DatumAnswer& d : a.data)
        if (!d.beyond_limit)
            kept.push_back(d.datum);
    return kept;
}

// The answer of all the data and, with --drop-not-explained, the one
// without the data the first leaves unexplained (when some are, not all);
// or, for too few data, why there is none. With --states the data
// separated; without it, for the printed report, the two-state check.
struct Answers {
    answer::Answer first;
    std::optional<answer::Answer> second;
    std::optional<std::string> none;
    std::optional<states::StatesAnswer> states;
    std::optional<states::TwoStateCheck> check;
};

// Why an answer's data are too few for it, as the line's text; none when
// they are enough.
std::optional<std::string> no_answer(const answer::Answer& a, const std::string& result_file)
{
    const std::optional<std::string> why = answer::too_few_data(a.data.size(), a.distinct_data);
    if (!why)
        return std::nullopt;
    return *why + "; no answer, the results are in " + result_file;
}

// The data inverted into the result file, and answered. Too few data for
// an answer still get their result file, as the dialogue writes it.
Answers invert_and_answer(const CommandLine& c, const notations::DataSet& read, AtomicFile& result,
                          const std::string& result_file, Progress& shown)
{
    shown.stage("ranking the grid");
    InversionOptions inversion;
    inversion.weight_number = c.weight_number;
    inversion.keep_run = true; // without the table: the result file and the answer need the sums alone
    inversion.progress = shown.inversion();
    const RankedRun run = CDM_inversion(notations::fault_slip_data(read.data), result, inversion);
    shown.stage("answering");
    const answer::Options options = answer_options(c);
    const answer::LeadingCandidates leading = answer::leading_of_run(run, options);
    const answer::Inversion answered{&run.data, run.ranked, &leading};
    // The answer counts the distinct data; with too few it is not told.
    Answers answers{answer::answer_question(answered, options), std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    if ((answers.none = no_answer(answers.first, result_file)))
        return answers;
    if (c.states != CommandLine::no_states) {
        shown.stage("separating the stress states");
        states::StatesOptions separation;
        separation.states = c.states;
        const std::string asked = c.states == 0 ? "auto" : std::to_string(c.states);
        answers.states = states::answer_states_asked_by("--states " + asked, answered, options, separation);
    } else if (!c.quiet) {
        answers.check = states::two_state_check(answers.first, run.data, *run.ranked, options);
    }
    if (c.drop_not_explained) {
        FaultSlipData kept = explained_only(answers.first);
        if (!kept.empty() && kept.size() < answers.first.data.size()) {
            shown.stage("ranking again without the data not explained");
            RankedRun again = rank_data(std::move(kept), c.weight_number, FitnessFill::fast, false);
            answer::Answer second = answer::answer_of_run(again, options);
            if (const auto why = answer::too_few_data(second.data.size(), second.distinct_data))
                answers.first.warnings.push_back("Without the data not explained, " + *why + "; no second answer.");
            else
                answers.second = std::move(second);
        }
    }
    return answers;
}

// The kinematics of the answer's data, beside its refined state and from
// the same resamples, when a report or an output shows them.
bool kinematics_shown(const CommandLine& c)
{
    return !c.quiet || !c.json.empty() || !c.faults.empty() || !c.dihedra.empty();
}

std::optional<kinematics::Kinematics> kinematics_for(const CommandLine& c, const answer::Answer& a)
{
    if (!kinematics_shown(c))
        return std::nullopt;
    kinematics::Options options;
    options.resamples = c.bootstrap;
    options.seed = c.seed;
    options.level = c.confidence;
    return kinematics::kinematics_of_answer(a, options);
}

// The lines the reports list of the warnings.
std::vector<std::string> warning_lines(const std::vector<notations::Warning>& found)
{
    std::vector<std::string> warnings;
    for (const notations::Warning& w : found)
        warnings.push_back("line " + std::to_string(w.line) + ": " + w.text);
    return warnings;
}

// Each warning told on err, from the start of a line.
void tell_warnings(const std::string& data_file, const std::vector<notations::Warning>& found, Progress& shown,
                   std::ostream& err)
{
    shown.clear();
    for (const notations::Warning& w : found)
        err << "Tarsel: " << data_file << ":" << w.line << ": warning: " << w.text << "\n";
}

// What the JSON reports record of the run: the program, the options.
struct RunRecord {
    std::string program, options; // JSON texts, indented as members of the report
};

void write_text(AtomicFile& file, const std::string& text)
{
    file.write(text.data(), text.size());
    file.commit();
}

// The kinematics of the data and, with --states, of each state's, when a
// report or an output shows them.
struct AllKinematics {
    std::optional<kinematics::Kinematics> whole;
    std::vector<kinematics::Kinematics> states;
};

AllKinematics all_kinematics(const CommandLine& c, const Answers& answers, Progress& shown)
{
    if (!kinematics_shown(c))
        return {};
    shown.stage("the faults' kinematics");
    AllKinematics k{kinematics_for(c, answers.first), {}};
    if (answers.states)
        for (const answer::Answer& state : answers.states->states)
            k.states.push_back(*kinematics_for(c, state));
    return k;
}

// The JSON report, the CSV, the converted data, the right dihedra, in that
// order, then the text report on out; each with the kinematics, which are
// there whenever one of them is asked for.
void write_reports(const CommandLine& c, const RunRecord& record, OpenOutputs& files,
                   const answer::ReportSource& source, const Answers& answers, const AllKinematics& kinematics,
                   const std::vector<notations::Datum>& data, std::ostream& out)
{
    const answer::Answer* without = answers.second ? &*answers.second : nullptr;
    if (files.json) {
        std::string json =
            kinematics::json_with_kinematics(answer::json_report(source, answers.first, without), *kinematics.whole);
        if (answers.states)
            json = kinematics::with_states_json(json, source, answers.first, *answers.states, kinematics.states);
        json = answer::with_member(answer::with_member(json, "program", record.program), "options", record.options);
        write_text(*files.json, json);
    }
    if (files.faults) {
        std::string csv = kinematics::csv_with_axes(answer::csv_of_data(answers.first), *kinematics.whole);
        csv = answer::joined_csv(csv, answer::data_columns(data));
        if (answers.states)
            csv = answer::joined_csv(csv, kinematics::state_columns(*answers.states));
        write_text(*files.faults, csv);
    }
    if (files.converted)
        write_text(*files.converted, notations::fdt_text(data));
    if (files.dihedra)
        write_text(*files.dihedra, kinematics::dihedra_csv(*kinematics.whole));
    if (c.quiet)
        return;
    if (answers.states) {
        kinematics::write_states_text(out, source, answers.first, *answers.states, kinematics.states);
        return;
    }
    answer::write_text_report(out, source, answers.first, without);
    kinematics::write_kinematics_text(out, *kinematics.whole);
    if (answers.check && answers.check->two_better)
        out << kinematics::two_state_line(*answers.check) << "\n";
}

// The folder of the figures, made when missing.
void make_figures_folder(const CommandLine& c)
{
    std::error_code ec;
    if (!fs::is_directory(c.plots, ec) && !fs::create_directories(c.plots, ec))
        throw Error("the folder " + c.plots + " for the figures cannot be made: " +
                    (ec ? ec.message() : std::string("a file of that name exists")));
}

// The data no state explains, for the states' net.
FaultSlipData not_explained_by_states(const states::StatesAnswer& s, const answer::Answer& first)
{
    FaultSlipData data;
    for (const std::size_t j : s.not_explained)
        data.push_back(first.data[j].datum);
    return data;
}

// With --states, the net of every state and each state's own figures
// (DATA_stateK_net and the others), titled "DATA, state K".
void draw_state_figures(const CommandLine& c, const std::string& data_file, const Answers& answers)
{
    const plots::Format format = *plots::format_named(c.plot_format);
    const states::StatesAnswer& s = *answers.states;
    const FaultSlipData unexplained = not_explained_by_states(s, answers.first);
    const plots::StatesFigure figure{s.states.data(), s.states.size(), unexplained.data(), unexplained.size()};
    plots::write_states_figure(c.plots, format, {data_file, c.weight_number, c.misfit_limit, ""}, figure,
                               existing_files(c));
    const std::string name = fs::path(data_file).filename().string();
    for (std::size_t k = 0; k < s.states.size(); ++k) {
        const plots::PlotSource source{plots::state_data_name(data_file, k + 1), c.weight_number, c.misfit_limit,
                                       name + ", state " + std::to_string(k + 1)};
        plots::write_figures(c.plots, format, source, s.states[k], plots::module_drawing(), existing_files(c));
    }
}

void draw_figures(const CommandLine& c, const std::string& data_file, const Answers& answers, Progress& shown,
                  std::ostream& err)
{
    shown.stage("drawing the figures");
    make_figures_folder(c);
    plots::write_figures(c.plots, *plots::format_named(c.plot_format), {data_file, c.weight_number, c.misfit_limit, ""},
                         answers.first, plots::module_drawing(), existing_files(c));
    if (answers.states)
        draw_state_figures(c, data_file, answers);
    shown.clear();
    if (const std::optional<std::string> boxes = plots::figures_warning())
        err << "Tarsel: " << *boxes << "\n";
}

// One data set, a data file's or a site's: how its reports and messages
// name it, and the warnings about its data.
struct DataSetRun {
    std::string data_file, site;
    std::string label; // the data file, or "DATA, site SITE"
    std::vector<std::string> warnings;
    bool warnings_shown = false; // told on a terminal already
};

// The ends of a run: where it writes, and the summary's rows it gathers.
struct RunEnds {
    std::ostream& out;
    std::ostream& err;
    bool progress;
    RunRecord record;
    std::vector<SummaryRow> rows;
};

// A data set read and checked, to its outputs o (opened as files): the
// result file, the answer, the reports and the figures, and its row of
// the summary; false after telling why there is no answer.
bool answer_set(const CommandLine& c, const Outputs& o, OpenOutputs& files, const notations::DataSet& read,
                const DataSetRun& set, Progress& shown, RunEnds& ends)
{
    const Answers answers = invert_and_answer(c, read, *files.result, o.result, shown);
    if (answers.none) {
        // The result file stands, and the data as converted; the answer is
        // the reason there is none, and the run failed.
        if (files.converted)
            write_text(*files.converted, notations::fdt_text(read.data));
        shown.clear();
        ends.err << "Tarsel: " << set.label << ": " << *answers.none << "\n";
        const std::optional<std::string> why =
            answer::too_few_data(answers.first.data.size(), answers.first.distinct_data);
        ends.rows.push_back(
            unanswered_row(set.data_file, set.site, read.data.size(), why.value_or("") + "; no answer"));
        return false;
    }
    const AllKinematics kinematics = all_kinematics(c, answers, shown);
    const answer::ReportSource source{set.data_file, o.result,           c.weight_number, c.misfit_limit,
                                      set.warnings,  set.warnings_shown, set.site};
    shown.clear();
    write_reports(c, ends.record, files, source, answers, kinematics, read.data, ends.out);
    ends.rows.push_back(summary_row(set.data_file, set.site, answers.first));
    if (answers.states)
        ends.rows.back().states = int(answers.states->states.size());
    // After the result and the report, which stay whatever becomes of the
    // figures.
    if (!c.plots.empty())
        draw_figures(c, o.data, answers, shown, ends.err);
    return true;
}

// One data file to its outputs; false after telling why it failed.
bool run_one(const CommandLine& c, const Outputs& o, RunEnds& ends)
{
    if (auto why = existing_output(o, c.force)) {
        ends.err << "Tarsel: " << *why << "\n";
        return false;
    }
    try {
        Progress shown(ends.err, ends.progress, o.data);
        // The outputs are put in place in a fixed order: the result file,
        // the JSON report, the CSV, the converted data, the right dihedra,
        // the figures. The first that finds a file in its place (without
        // --force) ends the run; those before it stay.
        OpenOutputs files = open_outputs(o, existing_files(c));
        shown.stage("reading the data");
        const notations::DataSet read = read_checked(c, o.data);
        tell_warnings(o.data, read.warnings, shown, ends.err);
        const DataSetRun set{o.data, "", o.data, warning_lines(read.warnings), ends.progress};
        return answer_set(c, o, files, read, set, shown, ends);
    } catch (...) {
        // Any failure, a library's too, ends this data file alone, named.
        ends.err << "Tarsel: " << failure_line(o.data, std::current_exception()) << "\n";
    }
    return false;
}

// A site's data set, its outputs planned.
struct PlannedSite {
    Site site;
    Outputs outputs;
};

// A data file read, checked, converted as a whole, and parted into its
// sites, each site's outputs checked before any is written. Throws Error
// for a datum without a site and for outputs that cannot be.
std::vector<PlannedSite> planned_sites(const CommandLine& c, const Outputs& o, RunNames& names, RunEnds& ends)
{
    Progress shown(ends.err, ends.progress, o.data);
    std::unique_ptr<AtomicFile> converted;
    if (!o.converted.empty())
        converted = std::make_unique<AtomicFile>(o.converted, existing_files(c));
    shown.stage("reading the data");
    const notations::DataSet read = read_checked(c, o.data);
    tell_warnings(o.data, read.warnings, shown, ends.err);
    std::vector<PlannedSite> planned;
    for (Site& site : sites_of(read)) {
        Outputs outputs = site_outputs(c, site_data_name(o.data, site));
        if (auto why = site_refusal(c, names, outputs))
            throw Error(*why);
        planned.push_back({std::move(site), std::move(outputs)});
    }
    if (converted)
        write_text(*converted, notations::fdt_text(read.data));
    return planned;
}

// One data file, site by site, to each site's outputs, then the table of
// its sites; false after telling why a site or the file failed.
bool run_by_site(const CommandLine& c, const Outputs& o, RunNames& names, RunEnds& ends)
{
    if (auto why = existing_output(o, c.force)) {
        ends.err << "Tarsel: " << *why << "\n";
        return false;
    }
    std::vector<PlannedSite> planned;
    try {
        planned = planned_sites(c, o, names, ends);
    } catch (...) {
        ends.err << "Tarsel: " << failure_line(o.data, std::current_exception()) << "\n";
        return false;
    }
    const std::size_t first_row = ends.rows.size();
    bool all = true;
    for (const PlannedSite& p : planned) {
        const std::string label = o.data + ", site " + printable(p.site.name);
        try {
            Progress shown(ends.err, ends.progress, label);
            OpenOutputs files = open_outputs(p.outputs, existing_files(c));
            // The warnings were told with the data file's.
            const DataSetRun set{o.data, p.site.name, label, warning_lines(p.site.set.warnings), ends.progress};
            all = answer_set(c, p.outputs, files, p.site.set, set, shown, ends) && all;
        } catch (...) {
            ends.err << "Tarsel: " << failure_line(label, std::current_exception()) << "\n";
            all = false;
        }
    }
    if (!c.quiet)
        write_summary_text(ends.out, o.data, {ends.rows.begin() + std::ptrdiff_t(first_row), ends.rows.end()});
    return all;
}

// The summary's files, when asked for and there is a row to write.
bool write_summary(const CommandLine& c, const RunEnds& ends)
{
    if (ends.rows.empty() || (c.summary.empty() && c.summary_json.empty()))
        return true;
    const std::pair<const std::string*, std::string> files[] = {
        {&c.summary, c.summary.empty() ? "" : summary_csv(ends.rows)},
        {&c.summary_json,
         c.summary_json.empty() ? "" : summary_json(ends.rows, ends.record.program, ends.record.options)}};
    for (const auto& [name, text] : files) {
        if (name->empty())
            continue;
        try {
            write_file_atomically(*name, text.data(), text.size(), existing_files(c));
        } catch (...) {
            ends.err << "Tarsel: " << failure_line(*name, std::current_exception()) << "\n";
            return false;
        }
    }
    return true;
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
    if (auto why = existing_summary(c)) {
        err << "Tarsel: " << *why << "\n";
        return 1;
    }
    if (auto why = make_report_folders(c)) {
        err << "Tarsel: " << *why << "\n";
        return 1;
    }
    RunEnds ends{out, err, progress, {program_json(2), options_json(c, 2)}, {}};
    RunNames names(c);
    for (const Outputs& o : plan)
        names.add(o, "");
    bool all = true;
    for (const Outputs& o : plan)
        all = (c.by_site ? run_by_site(c, o, names, ends) : run_one(c, o, ends)) && all;
    all = write_summary(c, ends) && all;
    return all ? 0 : 1;
}

} // namespace tarsel
