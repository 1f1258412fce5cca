/*
 * Takes fault-slip data from a file to an answer and its saved files. The notation is guessed or
 * chosen, and a preview shows how single lines are read; read_workbench_data then reads the whole
 * file, and run_workbench inverts the data not left out, answers, draws and returns a
 * WorkbenchResult. Later steps work from that result: datum_rows joins it to the data for a table,
 * and save_results writes it out. With too few data the result has no answer, and saving then
 * leaves out the reports and figures. Failures travel as exceptions.
 */
#include "workbench_run.h"

#include "answer/data_columns.h"
#include "answer/quality.h"
#include "answer/report.h"
#include "answer/run_answer.h"
#include "cdm_file.h"
#include "common/error.h"
#include "common/error_line.h"
#include "common/stop.h"
#include "common/text_file.h"
#include "common/version.h"
#include "kinematics/kinematics_report.h"
#include "kinematics/pt_axes.h"
#include "kinematics/states_report.h"
#include "open_command.h"
#include "plots/answer_plots.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>
#include <system_error>
#include <utility>

namespace tarsel::ip {

namespace fs = std::filesystem;

// The name is the key that notation_choice looks up. guess_notation dereferences the lookups of
// "own", "csv", "rhr-rake" and "strike-quadrant-pitch" without a test, so these four must stay in
// the list. An empty notation stands for the data file's own format, which read_one_line reads by
// a separate path.
std::vector<NotationChoice> notation_choices()
{
    using notations::Notation;
    return {
        {"own", "dip direction, dip, slip azimuth, slip plunge, sense (the data file's own)", std::nullopt},
        {"dipdir", "dip direction, dip, slip azimuth, slip plunge, sense words", Notation::dipdir},
        {"rhr-rake", "strike (right-hand rule), dip, rake", Notation::rhr_rake},
        {"dipdir-rake", "dip direction, dip, rake", Notation::dipdir_rake},
        {"strike-quadrant-pitch", "strike or quadrant bearing, dip and side, pitch, sense",
         Notation::strike_quadrant_pitch},
        {"csv", "a table whose header row names the columns", Notation::csv},
    };
}

// Returns a copy, because the list it searches is built for this call and gone afterwards. The
// match is exact, case included.
std::optional<NotationChoice> notation_choice(const std::string& name)
{
    for (const NotationChoice& c : notation_choices())
        if (c.name == name)
            return c;
    return std::nullopt;
}

namespace {

std::string lower(std::string_view text)
{
    std::string s(text);
    // The cast to unsigned char matters: tolower is undefined for a negative char, which a byte
    // above 127 can be.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits at blanks, tabs, commas and semicolons. A run of separators counts as one, so no word is
// empty, and "10,,20" gives two words: an empty table cell leaves no trace here.
std::vector<std::string> words_of(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == ',' || c == ';') {
            if (!word.empty())
                words.push_back(std::move(word));
            // Assigning to a moved-from string is allowed, but its content is unspecified until it
            // is cleared.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// True when strtod uses up the whole word: "47.5" is a number, "47N" is not because the parse
// stops at N. Words strtod knows, such as "nan" and "inf", count as numbers too.
bool is_number(const std::string& word)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return end == word.c_str() + word.size();
}

// A quadrant bearing (N47E) or a dip with its side (61S, 61SE).
bool is_compass_word(const std::string& word)
{
    // For N47E the text between the two letters is "47", a number, so it is a quadrant bearing.
    // For 61SE the leading digits are "61" and the rest, "se", is one or two compass letters, so
    // it is a dip with its side. A plain 61 has no side and is neither.
    const std::string w = lower(word);
    const bool quadrant = w.size() >= 3 && (w.front() == 'n' || w.front() == 's') &&
                          (w.back() == 'e' || w.back() == 'w') && is_number(w.substr(1, w.size() - 2));
    std::size_t digits = 0;
    while (digits < w.size() && (std::isdigit(static_cast<unsigned char>(w[digits])) || w[digits] == '.'))
        ++digits;
    const std::string side = w.substr(digits);
    const bool dip_side =
        digits > 0 && !side.empty() && side.size() <= 2 && side.find_first_not_of("nesw") == std::string::npos;
    return quadrant || dip_side;
}

bool names_a_column(const std::string& word)
{
    static const char* const names[] = {"dip",   "dipdir", "dip_direction", "dd",    "strike", "rake",
                                        "trend", "plunge", "sense",         "pitch", "dip_dir"};
    // The whole word must match, apart from case: "Dip" names a column, "dips" does not.
    const std::string w = lower(word);
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return w == n; });
}

// The first line that holds a datum or a header: not empty, not a remark.
std::optional<std::string> first_data_line(const std::string& path)
{
    TextFile text(path, LineEnds::cr_or_lf, true);
    while (const std::optional<std::string_view> line = text.next_line()) {
        const std::size_t start = line->find_first_not_of(" \t");
        if (start == std::string_view::npos || (*line)[start] == '#')
            continue;
        // Copied, since the reader that the view came from ends with this function.
        return std::string(*line);
    }
    return std::nullopt;
}

} // namespace

// Judges by the name's extension first, then by the first line that holds data, and falls back to
// "own" when nothing fits or the file has no such line. The tests go from the most telling sign to
// the least: column names, then compass words, then plain numbers. Three numbers alone cannot tell
// a strike from a dip direction, so "dipdir-rake" is not guessed and has to be chosen by the user.
NotationChoice guess_notation(const std::string& path)
{
    if (lower(fs::path(path).extension().string()) == ".csv")
        return *notation_choice("csv");
    std::optional<std::string> line;
    try {
        line = first_data_line(path);
    } catch (const Error&) {
        // A file that cannot be read is told when it is read.
    }
    if (!line)
        return *notation_choice("own");
    const std::vector<std::string> words = words_of(*line);
    if (std::any_of(words.begin(), words.end(), names_a_column))
        return *notation_choice("csv");
    if (std::any_of(words.begin(), words.end(), is_compass_word))
        return *notation_choice("strike-quadrant-pitch");
    // Three numbers followed by neither a letter nor a further pair of fields starting with a
    // number. "120 60 45" is taken as strike, dip and rake, and so is "120 60 45 # remark". "120
    // 60 30 45 N" has a number as its fourth of five words, and "120 60 45 N" a letter after the
    // third, so both go to "own". Reading words[3][0] needs a word that is not empty, which
    // words_of ensures.
    if (words.size() >= 3 && is_number(words[0]) && is_number(words[1]) && is_number(words[2]) &&
        (words.size() == 3 || !std::isalpha(static_cast<unsigned char>(words[3][0]))) &&
        (words.size() < 5 || !is_number(words[3])))
        return *notation_choice("rhr-rake");
    return *notation_choice("own");
}

namespace {

// Six significant digits without trailing zeros, so 120.0 shows as 120 and 47.5 as 47.5.
std::string value(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string reading_of(const notations::Datum& d)
{
    return "dip direction " + value(d.dip_direction) + ", dip " + value(d.dip) + ", slip " + value(d.slip_azimuth) +
           "/" + value(d.slip_plunge) + ", sense " + std::string(1, d.sense);
}

// One line read alone in its notation (a table with its header row); the
// line numbers of the data and the errors are the file's.
std::vector<notations::Datum> read_one_line(const std::string& line, std::int64_t number, const std::string& header,
                                            const NotationChoice& choice, double declination)
{
    std::vector<notations::Datum> data;
    // The file's own format has a different reader and datum type, so the fields are carried over
    // one by one, with the sense in upper case. The declination plays no part on this path.
    if (!choice.notation) {
        for (const FaultSlipDatum& f : read_fault_slip_text(line)) {
            notations::Datum d;
            d.dip_direction = f.dip_direction;
            d.dip = f.dip;
            d.slip_azimuth = f.slip_azimuth;
            d.slip_plunge = f.slip_plunge;
            d.sense = char(std::toupper(static_cast<unsigned char>(f.sense)));
            d.line = number;
            data.push_back(d);
        }
        return data;
    }
    const bool table = *choice.notation == notations::Notation::csv;
    const std::int64_t before = table ? 2 : 1;
    try {
        // The header is put in front of the line again each time, because a row of a table can
        // only be read with its column names.
        data = notations::read_notation_text(table ? header + "\n" + line : line, *choice.notation, declination);
    } catch (Error& e) {
        if (e.line)
            e.line = *e.line - before + number;
        // The error was caught by reference, so the bare throw passes on the same object with its
        // new line number.
        throw;
    }
    for (notations::Datum& d : data)
        d.line = d.line - before + number;
    return data;
}

} // namespace

// Reads up to count lines, blank lines and remarks included, and gives one PreviewLine for each. A
// line that cannot be read is shown with its error and the preview goes on to the next, so one bad
// line does not hide the others. An error from opening the file or fetching a line is not caught
// here and reaches the caller.
std::vector<PreviewLine> preview_lines(const std::string& path, const NotationChoice& choice, double declination,
                                       int count)
{
    std::vector<PreviewLine> lines;
    TextFile text(path, LineEnds::cr_or_lf, true);
    std::string header;
    const bool table = choice.notation && *choice.notation == notations::Notation::csv;
    while (int(lines.size()) < count) {
        const std::optional<std::string_view> line = text.next_line();
        if (!line)
            break;
        PreviewLine shown;
        shown.line = std::int64_t(text.line_number());
        shown.text = printable(*line);
        const std::size_t start = line->find_first_not_of(" \t");
        if (start == std::string_view::npos || (*line)[start] == '#') {
            shown.reading = start == std::string_view::npos ? "empty: no datum" : "a remark: no datum";
        } else if (table && header.empty()) {
            // An empty header means that none has been met yet. This line is not blank, so the
            // branch is taken once per file.
            header = std::string(*line);
            shown.reading = "the header row";
            try {
                // The result is dropped: reading the header alone serves to bring out an error in
                // its column names on the header's own line.
                notations::read_notation_text(header, *choice.notation, declination);
            } catch (const Error& e) {
                shown.reading = error_line(file_name_part(path), e);
                shown.failed = true;
            }
        } else {
            try {
                const std::vector<notations::Datum> data =
                    read_one_line(std::string(*line), shown.line, header, choice, declination);
                shown.reading = data.empty() ? "no datum" : reading_of(data.front());
                // The check sees the data of one line at a time, so nothing that depends on
                // comparing lines can show up in a preview.
                for (const notations::Warning& w : notations::check_data(data))
                    shown.warnings.push_back(w.text);
            } catch (const Error& e) {
                Error at = e;
                // Sets the file's line number even when the error came without one or, from the
                // own format's reader, with a number counted inside the single line.
                at.line = shown.line;
                shown.reading = error_line(file_name_part(path), at);
                shown.failed = true;
            }
        }
        lines.push_back(std::move(shown));
    }
    return lines;
}

// Returns the sentence for the first rule broken, or nothing when the options can be used. The
// limits themselves are allowed values. run_workbench asks this before it starts any work and
// throws the sentence as its error.
std::optional<std::string> options_refusal(const WorkbenchOptions& o)
{
    if (o.weight_number < 1 || o.weight_number > 4)
        return "The weight function must be one of 1 to 4.";
    if (o.resamples < 0 || o.resamples > 1000000)
        return "The resamples must be from 0 to 1000000.";
    // Written as a negated range so that a NaN is refused as well: a comparison with NaN is false,
    // and the negation makes that a refusal. The two checks below do the same.
    if (!(o.confidence >= 1.0 && o.confidence <= 99.9))
        return "The confidence must be a percentage from 1 to 99.9.";
    if (!(o.misfit_limit >= 0.0 && o.misfit_limit <= 180.0))
        return "The misfit limit must be from 0 to 180 degrees.";
    if (!(o.declination >= -180.0 && o.declination <= 180.0))
        return "The declination must be from -180 to 180 degrees.";
    // 0 stands for auto, which leaves the number of states to the separation.
    if (o.states < 0 || o.states > states::most_states)
        return "The number of stress states must be auto or 1 to " + std::to_string(states::most_states) + ".";
    return std::nullopt;
}

// Reads the whole file and keeps the file name, notation and declination beside the data, so that
// the run can later name where its data came from. Errors pass to the caller, who can word them
// with data_error_text.
WorkbenchData read_workbench_data(const std::string& file, const NotationChoice& notation, double declination)
{
    notations::ReadingOptions reading;
    reading.notation = notation.notation;
    reading.declination = declination;
    reading.remarks = true;
    WorkbenchData data{file, notation, declination, notations::read_checked_file(file, reading)};
    return data;
}

// Turns a caught exception into one line for the user. The pointer must hold an exception, since
// rethrowing a null one is undefined. bad_alloc has to be caught before its base std::exception,
// or its own wording would not be reached. Something thrown that is none of these three passes
// through.
std::string data_error_text(const std::string& file, const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Error& e) {
        return error_line(file, e);
    } catch (const std::bad_alloc&) {
        return file + ": not enough memory for its data";
    } catch (const std::exception& e) {
        return file + ": " + e.what();
    }
}

namespace {

// The stage callback is optional, and calling an empty std::function would throw.
void tell(const RunProgress& progress, const std::string& stage)
{
    if (progress.stage)
        progress.stage(stage);
}

answer::Options answer_options(const WorkbenchOptions& o, const std::atomic<bool>* stop)
{
    answer::Options options;
    options.weight_number = o.weight_number;
    options.resamples = o.resamples;
    options.seed = o.seed;
    options.confidence = o.confidence;
    options.misfit_limit = o.misfit_limit;
    options.stop = stop;
    return options;
}

// The data file's name with .cdm, the result file the command line
// proposes.
std::string proposed_result_file(const std::string& data_file)
{
    // The last extension is replaced and a missing one added: site.txt and site both give
    // site.cdm, and a.b.txt gives a.b.cdm.
    return fs::path(data_file).replace_extension(".cdm").string();
}

// The result file is a parameter because its name differs between uses: the text report is made
// before anything is saved and names the proposed file, while the JSON names the file actually
// written.
answer::ReportSource report_source(const WorkbenchResult& r, const std::string& result_file)
{
    answer::ReportSource source;
    source.data_file = r.data_file;
    source.result_file = result_file;
    source.weight_number = r.options.weight_number;
    source.misfit_limit = r.options.misfit_limit;
    source.warnings = r.warnings;
    return source;
}

// The text Tarsel prints: with several states, each state's report; with
// one, the answer and the two-state check's line when two explain better.
std::string text_report(const WorkbenchResult& r)
{
    // Needs r.answer and r.kinematics to be set, and with several states r.state_kinematics too,
    // so run_workbench calls it after filling them.
    std::ostringstream out;
    const answer::ReportSource source = report_source(r, proposed_result_file(r.data_file));
    if (r.states) {
        kinematics::write_states_text(out, source, *r.answer, *r.states, r.state_kinematics);
        return out.str();
    }
    answer::write_text_report(out, source, *r.answer);
    kinematics::write_kinematics_text(out, *r.kinematics);
    // The check exists when exactly one state was asked for; a run that separates the data leaves
    // it empty.
    if (r.check && r.check->two_better)
        out << kinematics::two_state_line(*r.check) << "\n";
    return out.str();
}

// The result file's bytes, through a temporary file of the folder.
void write_result_file(const std::string& path, const WorkbenchResult& r, Existing existing)
{
    AtomicFile file(path, existing);
    CDM_save_results(file, *r.run.ranked);
}

// What the open command shows, kept: its three pictures.
class PictureKeeper : public QuietView {
public:
    GridPictures pictures;
    void keep_pictures(const Picture& hue, const Picture& sat, const RgbPicture& combined) override
    {
        pictures = {hue, sat, combined};
    }
};

// The pictures of a saved result file, saved beside it as --batch saves
// them (Schmidt nets), and kept.
GridPictures draw_pictures(const std::string& cdm_file, const std::string& template_folder)
{
    const auto state = std::make_unique<NetState>();
    // The pictures are written beside cdm_file, so both callers pass a file in a scratch folder
    // and nothing of the user's is replaced.
    state->ProgramFolder = template_folder;
    PictureKeeper keeper;
    run_open_command(*state, cdm_file, Projection::schmidt, keeper);
    // The move is spelled out because a member of a local object is not moved from by a plain
    // return.
    return std::move(keeper.pictures);
}

// A folder of its own under the system's temporary folder, removed with it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "tarsel-workbench-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's, so it needs the string's own buffer, and
        // it creates the folder in the same step. No other process can be given the same one.
        if (!::mkdtemp(pattern.data()))
            throw Error("A temporary folder for the grid's pictures could not be made.");
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        // With an error code a folder that cannot be removed is passed over; throwing from a
        // destructor could end the program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Uses the resamples, seed and confidence of the inversion's answer, so that both parts of a
// report rest on the same settings.
kinematics::Kinematics kinematics_of_answer(const answer::Answer& a, const WorkbenchOptions& o,
                                            const std::atomic<bool>* stop)
{
    kinematics::Options options;
    options.resamples = o.resamples;
    options.seed = o.seed;
    options.level = o.confidence;
    options.stop = stop;
    return kinematics::kinematics_of_answer(a, options);
}

bool is_left_out(const std::vector<bool>& left_out, std::size_t i)
{
    // A datum past the end of the list counts as kept.
    return i < left_out.size() && left_out[i];
}

// The data no state explains, for the states' net.
FaultSlipData not_explained_by_states(const states::StatesAnswer& s, const answer::Answer& whole)
{
    FaultSlipData data;
    // The numbers in not_explained are places in the whole answer's data, so both arguments must
    // come from the same run.
    for (const std::size_t j : s.not_explained)
        data.push_back(whole.data[j].datum);
    return data;
}

// How state k's figures are named and titled: DATA_stateK, "DATA, state K".
// The drawing looks at stop between blocks of data.
plots::PlotSource state_source(const WorkbenchResult& r, std::size_t k, const std::atomic<bool>* stop)
{
    // k counts from 0 and the names from 1: k = 0 gives "state 1" in the title and the file name.
    return {plots::state_data_name(r.data_file, k + 1), r.options.weight_number, r.options.misfit_limit,
            fs::path(r.data_file).filename().string() + ", state " + std::to_string(k + 1), stop};
}

plots::PlotSource whole_source(const WorkbenchResult& r, const std::atomic<bool>* stop)
{
    return {r.data_file, r.options.weight_number, r.options.misfit_limit, "", stop};
}

std::vector<std::uint8_t> states_figure_of(const WorkbenchResult& r, plots::Format format,
                                           const std::atomic<bool>* stop)
{
    const states::StatesAnswer& s = *r.states;
    // The figure holds bare pointers into this list and into the states, so the list needs a name
    // and must last until the drawing returns.
    const FaultSlipData unexplained = not_explained_by_states(s, *r.answer);
    const plots::StatesFigure figure{s.states.data(), s.states.size(), unexplained.data(), unexplained.size()};
    return plots::draw_states_figure(format, whole_source(r, stop), figure);
}

// The answer's figures and, with the data separated, the states' net and
// each state's figures, as PNG for the screen.
void draw_screen_figures(WorkbenchResult& r, const std::atomic<bool>* stop)
{
    // The pictures are kept in the order of plots::all_figures, without names, so whoever shows
    // them has to count in that order. state_figures[k] likewise belongs to states[k].
    for (plots::Figure f : plots::all_figures) {
        stop_if_asked(stop);
        r.figures.push_back(plots::draw_figure(f, plots::Format::png, whole_source(r, stop), *r.answer));
    }
    if (!r.states)
        return;
    stop_if_asked(stop);
    r.states_figure = states_figure_of(r, plots::Format::png, stop);
    for (std::size_t k = 0; k < r.states->states.size(); ++k) {
        std::vector<std::vector<std::uint8_t>> figures;
        for (plots::Figure f : plots::all_figures) {
            stop_if_asked(stop);
            figures.push_back(plots::draw_figure(f, plots::Format::png, state_source(r, k, stop), r.states->states[k]));
        }
        r.state_figures.push_back(std::move(figures));
    }
}

} // namespace

// Refuses bad options, picks the data, ranks the grid, answers, then draws. The result is built in
// a local object, so a failure or a stop on the way leaves the caller with an exception and no
// half-filled result. Too few data for an answer is not a failure: r.none says why, and the
// ranking and the grid's pictures are still returned.
WorkbenchResult run_workbench(const WorkbenchData& data, const std::vector<bool>& left_out,
                              const WorkbenchOptions& options, const std::string& template_folder,
                              const RunProgress& progress, const std::atomic<bool>* stop)
{
    if (const std::optional<std::string> why = options_refusal(options))
        throw Error(*why);
    WorkbenchResult r;
    r.data_file = data.file;
    r.options = options;
    r.left_out = left_out;
    // One flag for each datum read: a short list is filled up with kept data and a long one cut,
    // which makes the index below valid.
    r.left_out.resize(data.read.data.size(), false);
    // The file's own format has no Notation value, so it is recorded under the name "dipdir".
    r.notation = data.notation.notation ? data.notation.name : "dipdir";
    std::vector<notations::Datum>& kept = r.inverted;
    // File order is kept. datum_rows depends on it when it matches answers to rows by counting.
    for (std::size_t i = 0; i < data.read.data.size(); ++i)
        if (!r.left_out[i])
            kept.push_back(data.read.data[i]);
    if (kept.empty())
        throw Error(data.file + ": every datum is left out: there is nothing to invert.");
    // Warnings are matched to data by line number, so those about left-out data do not reach the
    // reports.
    for (const notations::Warning& w : data.read.warnings)
        if (std::any_of(kept.begin(), kept.end(), [&](const notations::Datum& d) { return d.line == w.line; }))
            r.warnings.push_back("line " + std::to_string(w.line) + ": " + w.text);

    tell(progress, "ranking the grid");
    InversionOptions inversion;
    inversion.weight_number = options.weight_number;
    inversion.progress.fill = progress.fill;
    inversion.stop = stop;
    r.run = rank_data(notations::fault_slip_data(kept), inversion);

    tell(progress, "answering");
    const answer::Options answering = answer_options(options, stop);
    const answer::LeadingCandidates leading = answer::leading_of_run(r.run, answering);
    // Points into r.run and at leading, so neither may be moved or changed until the last use of
    // answered below.
    const answer::Inversion answered{&r.run.data, r.run.ranked, &leading};
    answer::Answer a = answer::answer_question(answered, answering);
    // The answer has already been worked out at this point but is dropped here: r.answer,
    // r.kinematics and r.report stay empty, and the later steps go by r.answer.
    if (const std::optional<std::string> why = answer::too_few_data(a.data.size(), a.distinct_data)) {
        r.none = *why + "; no answer, the result file can be saved";
    } else {
        // As the command line: one state asked for is the one answer with
        // the cheap check; any other count separates the data.
        if (options.states == 1) {
            r.check = states::two_state_check(a, r.run.data, *r.run.ranked, answering);
        } else {
            tell(progress, "separating the stress states");
            states::StatesOptions separation;
            separation.states = options.states;
            // Gives "stress states auto" for 0 and, for example, "stress states 3" for 3.
            const std::string asked = options.states == 0 ? "auto" : std::to_string(options.states);
            r.states = states::answer_states_asked_by("stress states " + asked, answered, answering, separation);
        }
        tell(progress, "the faults' kinematics");
        r.kinematics = kinematics_of_answer(a, options, stop);
        if (r.states)
            for (const answer::Answer& state : r.states->states)
                r.state_kinematics.push_back(kinematics_of_answer(state, options, stop));
        // The order matters here. The kinematics above still read a, so it is moved afterwards,
        // and the report and figures below read the answer from r.
        r.answer = std::move(a);
        r.report = text_report(r);
        tell(progress, "drawing the figures");
        draw_screen_figures(r, stop);
    }
    // Drawing the grid's pictures takes no stop flag, so a request is looked for just before and
    // just after it.
    stop_if_asked(stop);
    tell(progress, "drawing the grid's pictures");
    const ScratchFolder scratch;
    // The open command works from a file, so the ranking is first saved in the scratch folder.
    // That copy goes when the function ends; the pictures for the screen live on in r.pictures.
    const std::string cdm = (scratch.path() / fs::path(proposed_result_file(data.file)).filename()).string();
    write_result_file(cdm, r, Existing::replace);
    r.pictures = draw_pictures(cdm, template_folder);
    stop_if_asked(stop);
    return r;
}

// Gives one row for each datum read, in file order, left-out ones included. Without a result a row
// has just the datum and its warnings; with a result but no answer it also tells whether the datum
// was left out.
std::vector<DatumRow> datum_rows(const WorkbenchData& data, const WorkbenchResult* result)
{
    std::vector<DatumRow> rows;
    rows.reserve(data.read.data.size());
    // Each inverted datum's place among its state's data.
    const states::StatesAnswer* s = result && result->answer && result->states ? &*result->states : nullptr;
    std::vector<std::size_t> in_state;
    if (s) {
        // members lists, for each state, places among the inverted data. With members {0, 2} and
        // {1} in_state becomes 0, 0, 1, so inverted datum 2 is found at place 1 of the first
        // state's own data. This relies on a state's data standing in the order of its members.
        in_state.assign(s->data.size(), 0);
        for (const std::vector<std::size_t>& members : s->members)
            for (std::size_t i = 0; i < members.size(); ++i)
                in_state[members[i]] = i;
    }
    // Counts the inverted data, while i counts the data read. With the second of four data left
    // out, rows 0, 2 and 3 take answers 0, 1 and 2.
    std::size_t answered = 0;
    for (std::size_t i = 0; i < data.read.data.size(); ++i) {
        DatumRow row;
        row.datum = data.read.data[i];
        row.left_out = result && is_left_out(result->left_out, i);
        if (result && result->answer && !row.left_out && answered < result->answer->data.size()) {
            row.fit = result->answer->data[answered];
            if (result->kinematics && answered < result->kinematics->axes.size())
                row.axes = result->kinematics->axes[answered];
            if (s && answered < s->data.size()) {
                row.state = s->data[answered];
                // States are numbered from 1. A datum without a state keeps the filler 0 in
                // in_state, which must not be used as a place, so this test guards it.
                if (row.state->state > 0)
                    row.state_fit = s->states[std::size_t(row.state->state - 1)].data[in_state[answered]];
            }
            ++answered;
        }
        // Taken from the reading and not from the result, so a left-out datum still shows its
        // warnings.
        for (const notations::Warning& w : data.read.warnings)
            if (w.line == row.datum.line)
                row.warnings.push_back(w.text);
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

std::string in_folder(const SavePlan& plan, const std::string& suffix)
{
    // The suffix is appended and no extension replaced, so a stem with a dot stays whole: folder
    // out, stem site.1 and suffix .json give out/site.1.json.
    return (fs::path(plan.folder) / (plan.stem + suffix)).string();
}

// A figure of the data (stem, the plan's) or of a state (STEM_stateK).
std::string figure_file(const SavePlan& plan, const std::string& stem, plots::Figure figure)
{
    return (fs::path(plan.folder) / (stem + plots::suffix_of(figure) + plots::extension_of(plan.format))).string();
}

// These endings must be the ones the open command gives its files, since save_pictures reads the
// drawn pictures back under them.
const char* const picture_suffixes[] = {"_hue.bmp", "_sat.bmp", "_hsv.png"};

} // namespace

// Names the files save_results writes for the same plan and result, so the two must be changed
// together. A file missing here would not be found by existing_files and could not be replaced.
// Without an answer there are four: the result file and the three pictures.
std::vector<std::string> saved_files(const SavePlan& plan, const WorkbenchResult& result)
{
    std::vector<std::string> files{in_folder(plan, ".cdm")};
    if (result.answer) {
        files.push_back(in_folder(plan, ".json"));
        files.push_back(in_folder(plan, ".csv"));
        for (plots::Figure f : plots::all_figures)
            files.push_back(figure_file(plan, plan.stem, f));
        if (result.states) {
            files.push_back(in_folder(plan, std::string("_states") + plots::extension_of(plan.format)));
            for (std::size_t k = 0; k < result.states->states.size(); ++k)
                for (plots::Figure f : plots::all_figures)
                    files.push_back(figure_file(plan, plots::state_data_name(plan.stem, k + 1), f));
        }
    }
    for (const char* picture : picture_suffixes)
        files.push_back(in_folder(plan, picture));
    return files;
}

std::vector<std::string> existing_files(const SavePlan& plan, const WorkbenchResult& result)
{
    std::vector<std::string> found;
    for (const std::string& f : saved_files(plan, result)) {
        std::error_code ec;
        // A link is looked at itself and not followed, so a link to a missing file still counts as
        // being in the way. A path whose status cannot be read is not listed.
        if (fs::symlink_status(f, ec).type() != fs::file_type::not_found && !ec)
            found.push_back(f);
    }
    return found;
}

// What the JSON records of the run, as the command line's does: the
// program, and the notation, the declination and the workbench's options.
std::string options_json(const WorkbenchResult& r)
{
    const WorkbenchOptions& o = r.options;
    const nlohmann::ordered_json j = {
        {"notation", r.notation},
        {"declination", o.declination},
        {"weight", o.weight_number},
        {"bootstrap", o.resamples},
        {"seed", o.seed},
        {"confidence", o.confidence},
        {"misfit_limit", o.misfit_limit},
        {"left_out", std::count(r.left_out.begin(), r.left_out.end(), true)},
    };
    // A run for one state records no "states" member at all.
    if (o.states == 1)
        return answer::json_text(j, 2);
    // As the command line records --states: "auto" or the count.
    nlohmann::ordered_json with_states = j;
    // Both branches are made JSON values because a text and a number have no common type for the
    // conditional.
    with_states["states"] = o.states == 0 ? nlohmann::ordered_json("auto") : nlohmann::ordered_json(o.states);
    return answer::json_text(with_states, 2);
}

// Builds the report in layers, each step taking the text made so far: the answer, the kinematics,
// the states if there are several, then the program and the options. Needs an answer and its
// kinematics, so save_results calls it only after testing for the answer.
std::string json_of(const WorkbenchResult& result, const std::string& result_file)
{
    const answer::ReportSource source = report_source(result, result_file);
    std::string json =
        kinematics::json_with_kinematics(answer::json_report(source, *result.answer), *result.kinematics);
    if (result.states)
        json = kinematics::with_states_json(json, source, *result.answer, *result.states, result.state_kinematics);
    const std::string program = answer::json_text({{"name", "TarselIP"}, {"version", tarsel_version}}, 2);
    return answer::with_member(answer::with_member(json, "program", program), "options", options_json(result));
}

std::string csv_of(const WorkbenchResult& result)
{
    // The columns are added from left to right, and the parts all describe the inverted data in
    // the same order. Left-out data have no row.
    std::string csv = kinematics::csv_with_axes(answer::csv_of_data(*result.answer), *result.kinematics);
    csv = answer::joined_csv(csv, answer::data_columns(result.inverted));
    if (result.states)
        csv = answer::joined_csv(csv, kinematics::state_columns(*result.states));
    return csv;
}

namespace {

// Only a file the user agreed to replace may take another's place.
Existing existing_for(const std::string& file, const std::vector<std::string>& replace)
{
    // Paths are compared as text, so the list must spell them as saved_files does: ./out/site.cdm
    // does not match out/site.cdm, and the file would then be treated as one to keep.
    return std::find(replace.begin(), replace.end(), file) != replace.end() ? Existing::replace : Existing::keep;
}

void write_saved(const std::string& file, const std::vector<std::uint8_t>& bytes,
                 const std::vector<std::string>& replace)
{
    write_file_atomically(file, bytes.data(), bytes.size(), existing_for(file, replace));
}

std::vector<std::uint8_t> bytes_of(const std::string& text)
{
    // Despite the braces this copies the range: the iterators cannot become bytes, so the
    // constructor from two iterators is chosen.
    return {text.begin(), text.end()};
}

// A picture the open command drew, whole.
std::vector<std::uint8_t> read_bytes_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error("The picture " + path + " could not be read back.");
    // The stream buffer is read byte by byte, so no whitespace is skipped as formatted input would
    // do.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The figure files of the plan, in the plan's format: the data's, then,
// with several states, the states' net and each state's, as the command
// line writes them.
void save_figures(const SavePlan& plan, const WorkbenchResult& result, const std::vector<std::string>& replace,
                  const std::atomic<bool>* stop)
{
    for (plots::Figure f : plots::all_figures) {
        stop_if_asked(stop);
        // Drawn afresh, because the figures kept in the result are PNG for the screen and the plan
        // may ask for another format.
        write_saved(figure_file(plan, plan.stem, f),
                    plots::draw_figure(f, plan.format, whole_source(result, stop), *result.answer), replace);
    }
    if (!result.states)
        return;
    stop_if_asked(stop);
    write_saved(in_folder(plan, std::string("_states") + plots::extension_of(plan.format)),
                states_figure_of(result, plan.format, stop), replace);
    for (std::size_t k = 0; k < result.states->states.size(); ++k)
        for (plots::Figure f : plots::all_figures) {
            stop_if_asked(stop);
            write_saved(figure_file(plan, plots::state_data_name(plan.stem, k + 1), f),
                        plots::draw_figure(f, plan.format, state_source(result, k, stop), result.states->states[k]),
                        replace);
        }
}

// The grid's pictures as TarselIP --batch draws them from a result file of
// the plan's name, drawn in a folder of their own and then put in place as
// the other files are: the open command replaces its pictures, which here
// must not replace a file that came to be in the way.
void save_pictures(const SavePlan& plan, const WorkbenchResult& result, const std::string& template_folder,
                   const std::vector<std::string>& replace)
{
    const ScratchFolder scratch;
    // Named with the plan's stem, because the pictures take their names from the result file and
    // are looked for below as the stem plus each ending.
    const std::string cdm = (scratch.path() / (plan.stem + ".cdm")).string();
    write_result_file(cdm, result, Existing::replace);
    // The returned pictures are not needed here; the files the command leaves in the scratch
    // folder are.
    draw_pictures(cdm, template_folder);
    for (const char* picture : picture_suffixes) {
        const std::string drawn = (scratch.path() / (plan.stem + picture)).string();
        write_saved(in_folder(plan, picture), read_bytes_of(drawn), replace);
    }
}

} // namespace

// Writes the result file first, then the reports, the figures and the pictures. Each file is put
// in place by itself, so when a later one fails or the user stops, those already written remain.
// replace lists the files that may be overwritten; for others a file found in the way is kept.
void save_results(const SavePlan& plan, const WorkbenchResult& result, const std::string& template_folder,
                  const std::vector<std::string>& replace, const std::atomic<bool>* stop)
{
    const std::string cdm = in_folder(plan, ".cdm");
    write_result_file(cdm, result, existing_for(cdm, replace));
    if (result.answer) {
        write_saved(in_folder(plan, ".json"), bytes_of(json_of(result, cdm)), replace);
        write_saved(in_folder(plan, ".csv"), bytes_of(csv_of(result)), replace);
        save_figures(plan, result, replace, stop);
    }
    stop_if_asked(stop);
    save_pictures(plan, result, template_folder, replace);
}

void save_results(const SavePlan& plan, const WorkbenchResult& result, const std::string& template_folder,
                  Existing existing, const std::atomic<bool>* stop)
{
    // Replacing means that each file of the plan is on the list; keeping means an empty list.
    const std::vector<std::string> replace =
        existing == Existing::replace ? saved_files(plan, result) : std::vector<std::string>{};
    save_results(plan, result, template_folder, replace, stop);
}

} // namespace tarsel::ip

namespace tarsel::ip {

// State 0 means the whole answer and goes to the overload below. For another state a datum has a
// place when it belongs to that state and has a fit there.
std::optional<std::pair<double, double>> datum_pixel(plots::Figure figure, const DatumRow& row, int state)
{
    if (state == 0)
        return datum_pixel(figure, row);
    if (!row.state || row.state->state != state || !row.state_fit)
        return std::nullopt;
    DatumRow in_state = row;
    // The state's fit takes the place of the whole answer's, so the point on the Mohr diagram
    // comes from that state's stresses. On the net the place stays the same, as it depends on the
    // slip line alone.
    in_state.fit = row.state_fit;
    return datum_pixel(figure, in_state);
}

std::optional<std::pair<double, double>> datum_pixel(plots::Figure figure, const DatumRow& row)
{
    // A left-out datum, or one without an answer yet, has no fit and so no place, even on the net,
    // where the fit's numbers are not used.
    if (!row.fit)
        return std::nullopt;
    plots::Point at;
    if (figure == plots::Figure::net) {
        const geometry::Vector line = geometry::unit_vector({row.datum.slip_azimuth, row.datum.slip_plunge});
        at = plots::figure_net().at(line);
    } else if (figure == plots::Figure::mohr) {
        at = plots::mohr_point(row.fit->fit.normal_stress, row.fit->fit.shear_stress);
    } else {
        return std::nullopt;
    }
    // The plots give places in points; the factor turns them into pixels of the figure's picture.
    return std::pair{at.x * figure_pixels_per_point, at.y * figure_pixels_per_point};
}

} // namespace tarsel::ip
