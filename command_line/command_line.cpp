/*
 * Turns the program's arguments into a CommandLine ready to run, or into a text and an exit
 * status. CLI11 places the words: flags and names go straight into the CommandLine, while numbers,
 * columns, sense and states land as text in a Given. After the parse, the checks turn those texts
 * into values and write them into the same CommandLine, and the first one that fails ends the work
 * with a one-line message. An option that was not given keeps the value its CommandLine field
 * started with. Rules that join --output with other choices come last, once the single values are
 * known to be good.
 */
#include "command_line/command_line.h"

#include "common/decimal_number.h"
#include "common/error.h"
#include "notations/notations.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace tarsel {

namespace {

const char* const description =
    "Tarsel finds the reduced stress states that explain a set of fault-slip data: it scores 59400\n"
    "candidate states against every fault, writes them ranked into a CDM result file, and reports\n"
    "the best state refined, how well it is constrained and how each fault fits it.\n"
    "Without arguments Tarsel asks for its files and the weight function at the console.";

// parse_command_line itself gives only 0 and 2; a 1 can come only from running the data files.
const char* const exit_statuses = "Exit status: 0 when every data file gave its results, 1 when any failed,\n"
                                  "2 for a wrong command line.";

// The values of the options that take one, as given: CLI11 places them,
// and checked_values reads them, so that every value is checked alike
// (CLI11 would read 0x10 as 16, clamp -1 to the largest seed and let nan
// past a range).
struct Given {
    // The options are bound to these strings by reference, so a Given must outlive the parse. An
    // empty string does not tell an absent option from one given an empty value; the checks ask
    // app.count for that.
    std::string weight, bootstrap, seed, confidence, misfit_limit, declination;
    std::string columns, sense, states;
};

// The help of --bootstrap and the range phrase in checked_wholes spell this number out, so a
// change here needs both texts changed. It must also stay within an int, because checked_wholes
// casts the accepted count to one.
constexpr int most_resamples = 1000000;

// The options in the order --help lists them: the data and the answer's
// outputs and options, how the data files are read, then the further
// outputs and the separation.
void add_answer_options(CLI::App& app, CommandLine& c, Given& given)
{
    // Bound to a vector, the positional takes one name or many. required() makes CLI11 throw
    // RequiredError when there is none, which parse_command_line rewords.
    app.add_option("DATA_FILE", c.data_files,
                   "fault-slip data files, each inverted to results of its own (after --, a name may start with -)")
        ->required();
    // default_str gives only the text that --help shows. The value used when the option is absent
    // is the one CommandLine starts with, so the two have to be kept equal by hand; the same goes
    // for the other options with a default_str.
    app.add_option("-w,--weight", given.weight,
                   "weight function of the misfit angle, 1 to 4: 1 cosine, 2 linear, 3 tangent, 4 hyperbolic tangent")
        ->type_name("N")
        ->default_str("2");
    app.add_option("-o,--output", c.output,
                   "the CDM result file (one data file only) [default: the data file's name with .cdm]")
        ->type_name("FILE");
    app.add_flag("-f,--force", c.force, "replace existing output files");
    app.add_option("--json", c.json, "the report as JSON (a folder when there are several data files)")
        ->type_name("FILE");
    app.add_option("--faults", c.faults, "one CSV row per datum (a folder when there are several data files)")
        ->type_name("FILE");
    app.add_option("--dihedra", c.dihedra,
                   "the right dihedra's grid as CSV: trend, plunge and the percentage of faults compressing along "
                   "each direction (a folder when there are several data files)")
        ->type_name("FILE");
    app.add_option("--bootstrap", given.bootstrap,
                   "resamples for the confidence region, 0 to 1000000 (0: none; below 100: no quality)")
        ->type_name("N")
        ->default_str("1000");
    app.add_option("--seed", given.seed, "seed of the resampling, in decimal digits from 0 to 18446744073709551615")
        ->type_name("S")
        ->default_str("1");
    app.add_option("--confidence", given.confidence, "confidence level in percent, 1 to 99.9")
        ->type_name("P")
        ->default_str("95");
    app.add_option("--misfit-limit", given.misfit_limit,
                   "a datum whose misfit angle exceeds it (degrees, 0 to 180) is flagged")
        ->type_name("DEG")
        ->default_str("30");
    app.add_flag("--drop-not-explained", c.drop_not_explained, "invert again without the flagged data and report both");
    app.add_flag("-q,--quiet", c.quiet, "no report on standard output");
}

void add_reading_options(CLI::App& app, CommandLine& c, Given& given)
{
    // The name is kept as text and left empty when not given. checked_names looks it up after the
    // parse, and read_checked looks it up again to get the notation itself.
    app.add_option("--format", c.format,
                   std::string("the notation of the data files: ") + notations::notation_names +
                       " [default: dipdir, the data file's own]")
        ->type_name("NAME");
    app.add_option("--declination", given.declination,
                   "magnetic declination in degrees, -180 to 180, east positive, added to every azimuth and strike")
        ->type_name("DEG")
        ->default_str("0");
    app.add_option("--columns", given.columns,
                   "a table's columns in order, by the csv notation's field names separated by commas (- skips "
                   "one), for a file without a header or in place of its header")
        ->type_name("LIST");
    app.add_option("--sense", given.sense,
                   "the sense of every fault of a table without a sense column: N, R, D or S (or its word)")
        ->type_name("LETTER");
    app.add_flag("--skip-incomplete", c.skip_incomplete,
                 "leave out, each with a warning, the data with a value missing, instead of an error");
    app.add_option("--sheet", c.sheet, "the sheet of a spreadsheet (.xlsx) to read [default: the first]")
        ->type_name("NAME");
    app.add_option("--site-column", c.site_column, "the column of a table that holds the site, by its name")
        ->type_name("NAME");
}

void add_further_outputs(CLI::App& app, CommandLine& c, Given& given)
{
    app.add_option("--convert", c.convert,
                   "a folder where each data file is written, after reading and checking, as NAME.fdt in the "
                   "data file's own notation")
        ->type_name("DIR");
    app.add_option(
           "--plots", c.plots,
           "the folder of the figures DATA_net, DATA_poles, DATA_mohr, DATA_misfit, DATA_pt and DATA_dihedra (made if "
           "missing; with --states also DATA_states and each state's, DATA_state1_net and the others)")
        ->type_name("DIR");
    app.add_option("--plot-format", c.plot_format, "the figures' format: png, svg or pdf")
        ->type_name("FORMAT")
        ->default_str("png");
    app.add_flag("--by-site", c.by_site,
                 "invert each site of a data file apart (its site column): each site's outputs are named "
                 "DATA_SITE, --json, --faults, --dihedra name folders, and a summary has a row a site");
    app.add_option("--summary", c.summary,
                   "one CSV row per site (per data file without --by-site): its axes, Phi, R', regime, SHmax, "
                   "quality and data not explained")
        ->type_name("FILE");
    app.add_option("--summary-json", c.summary_json, "the same summary as JSON")->type_name("FILE");
    app.add_option("--states", given.states,
                   "separate the data into several stress states: auto (the number chosen by the data) or 1 to 5; "
                   "each state is reported, and each datum gets its state")
        ->type_name("auto|K");
}

void add_options(CLI::App& app, CommandLine& c, Given& given)
{
    add_answer_options(app, c, given);
    add_reading_options(app, c, given);
    add_further_outputs(app, c, given);
}

// Decimal digits alone: no sign, no base prefix, nothing after them, and
// no more than the type holds.
std::optional<std::uint64_t> decimal(const std::string& text)
{
    // The lambda takes an unsigned char because isdigit is undefined for negative values, which a
    // byte outside ASCII can have as a plain char. This test also stops 0x10, of which from_chars
    // would read the 0 and halt at the x.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char ch) { return std::isdigit(ch); }))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still be too many: 18446744073709551616 is one past the largest value and
    // comes back as an out-of-range error, so it is refused instead of wrapping to 0. Leading
    // zeros pass, 007 being read as 7.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Builds messages such as "--weight: '7' is not a whole number from 1 to 4", so range has to be a
// phrase that reads on after "is not".
std::string not_a(const char* option, const std::string& text, const std::string& range)
{
    return std::string(option) + ": '" + printable(text) + "' is not " + range;
}

// Why a whole-number option's value cannot be, or nothing; each value
// given becomes the run's.
std::optional<std::string> checked_wholes(const CLI::App& app, const Given& given, CommandLine& c)
{
    // One row for each option: text refers to the string in Given, low and high are both allowed
    // values, and into is where an accepted value goes. The rows hold references and pointers, so
    // they are of use only inside this call.
    struct Whole {
        const char* option;
        const std::string& text;
        std::uint64_t low, high;
        const char* range;
        std::uint64_t* into;
    };
    // The rows write through 64-bit pointers, while these two end up as int, so they pass through
    // locals. Starting the locals from c means that an option not given is written back unchanged
    // at the end. The seed is 64 bits wide already and is written in place.
    std::uint64_t weight = std::uint64_t(c.weight_number), bootstrap = std::uint64_t(c.bootstrap);
    const Whole wholes[] = {
        {"--weight", given.weight, 1, 4, "a whole number from 1 to 4", &weight},
        {"--bootstrap", given.bootstrap, 0, most_resamples, "a whole number from 0 to 1000000", &bootstrap},
        {"--seed", given.seed, 0, UINT64_MAX, "a whole number in decimal digits from 0 to 18446744073709551615",
         &c.seed},
    };
    for (const Whole& w : wholes) {
        // The count is asked, not whether the text is empty, so that --seed= with nothing after it
        // fails in decimal instead of passing for an option not given.
        if (app.count(w.option) == 0)
            continue;
        const std::optional<std::uint64_t> v = decimal(w.text);
        if (!v || *v < w.low || *v > w.high)
            return not_a(w.option, w.text, w.range);
        *w.into = *v;
    }
    // Neither cast can lose digits: a value that was given is at most 4 or 1000000 by now, and one
    // that was not came from c itself.
    c.weight_number = int(weight);
    c.bootstrap = int(bootstrap);
    return std::nullopt;
}

// Why a real-number option's value cannot be, or nothing; each value given
// becomes the run's.
std::optional<std::string> checked_reals(const CLI::App& app, const Given& given, CommandLine& c)
{
    // The same row as for the whole numbers, but into can point straight at the field since the
    // targets are doubles already.
    struct Real {
        const char* option;
        const std::string& text;
        double low, high;
        const char* range;
        double* into;
    };
    const Real reals[] = {
        {"--confidence", given.confidence, 1.0, 99.9, "a percentage from 1 to 99.9", &c.confidence},
        {"--misfit-limit", given.misfit_limit, 0.0, 180.0, "a number of degrees from 0 to 180", &c.misfit_limit},
        {"--declination", given.declination, -180.0, 180.0, "a number of degrees from -180 to 180", &c.declination},
    };
    for (const Real& r : reals) {
        if (app.count(r.option) == 0)
            continue;
        const std::optional<double> v = finite_double(r.text);
        // Written as "not within" because a nan compares false both ways: it fails this test,
        // while *v < r.low || *v > r.high would let it through. The bounds themselves are allowed,
        // so --confidence 99.9 passes and 99.95 is refused.
        if (!v || !(*v >= r.low && *v <= r.high))
            return not_a(r.option, r.text, r.range);
        *r.into = *v;
    }
    return std::nullopt;
}

// Why --states cannot be, or nothing; the count given becomes the run's.
std::optional<std::string> checked_states(const CLI::App& app, const Given& given, CommandLine& c)
{
    if (app.count("--states") == 0)
        return std::nullopt;
    if (given.states == "auto") {
        // In c.states, 0 stands for auto. That is why the number typed by the user starts at 1:
        // --states 0 is refused below instead of quietly meaning auto.
        c.states = 0;
        return std::nullopt;
    }
    const std::optional<std::uint64_t> v = decimal(given.states);
    if (!v || *v < 1 || *v > 5)
        return not_a("--states", given.states, "auto or a whole number from 1 to 5");
    c.states = int(*v);
    return std::nullopt;
}

// Why a name or a format given cannot be, or nothing.
std::optional<std::string> checked_names(const CLI::App& app, const CommandLine& c)
{
    // An empty name would otherwise be read as no output at all.
    struct Name {
        const char* option;
        const std::string& name;
        const char* what;
    };
    // An output option added later needs a row here as well, or its empty name goes unnoticed. The
    // last text completes the message, as in "--plots: the name is empty; it names a folder".
    const Name names[] = {
        {"--output", c.output, "it names the result file"},
        {"--json", c.json, "it names a file, or a folder with several data files"},
        {"--faults", c.faults, "it names a file, or a folder with several data files"},
        {"--dihedra", c.dihedra, "it names a file, or a folder with several data files"},
        {"--convert", c.convert, "it names a folder"},
        {"--plots", c.plots, "it names a folder"},
        {"--summary", c.summary, "it names a file"},
        {"--summary-json", c.summary_json, "it names a file"},
    };
    for (const Name& n : names)
        if (app.count(n.option) > 0 && n.name.empty())
            return std::string(n.option) + ": the name is empty; " + n.what;
    // read_checked relies on this test when it dereferences the same lookup. An absent --format
    // skips it and leaves the choice of notation to the reader.
    if (app.count("--format") > 0 && !notations::notation_named(c.format))
        return not_a("--format", c.format, std::string("a notation: ") + notations::notation_names);
    // Tested without asking for the count, so the value CommandLine starts with must be one of the
    // three too, or a run without --plot-format would be refused.
    if (c.plot_format != "png" && c.plot_format != "svg" && c.plot_format != "pdf")
        return not_a("--plot-format", c.plot_format, "png, svg or pdf");
    return std::nullopt;
}

// Why a table's reading options cannot be, or nothing; each value given
// becomes the run's. They read tables alone: the csv notation, or
// spreadsheets.
std::optional<std::string> checked_reading(const CLI::App& app, const Given& given, CommandLine& c)
{
    if (app.count("--columns") > 0) {
        // A view that shrinks from the front as names are taken: "a, -,b" gives "a", "-" and "b"
        // in that order. An empty text still goes round once and hands an empty name to
        // is_table_field, as do two commas in a row.
        std::string_view rest = given.columns;
        for (;;) {
            const std::size_t comma = rest.find(',');
            std::string name(rest.substr(0, comma));
            // Only blanks at the two ends are dropped; one inside a name stays and is judged with
            // it.
            while (!name.empty() && name.front() == ' ')
                name.erase(0, 1);
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            if (!notations::is_table_field(name))
                return not_a("--columns", name,
                             std::string("a field of a table: ") + notations::table_field_names +
                                 ", or - for a column to skip");
            c.columns.push_back(name);
            // The last name has no comma after it, so it is stored before the loop is left. The
            // test must also precede remove_prefix: npos + 1 wraps to 0, nothing would be removed,
            // and the loop would take the same name for ever.
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    if (app.count("--sense") > 0) {
        const std::optional<char> s = notations::sense_named(given.sense);
        if (!s)
            return not_a("--sense", given.sense, "a sense: N, R, D or S, or normal, reverse, dextral, sinistral");
        c.sense = *s;
    }
    if (app.count("--sheet") > 0 && c.sheet.empty())
        return std::string("--sheet: the name is empty; it names a sheet of the spreadsheet");
    if (app.count("--site-column") > 0 && c.site_column.empty())
        return std::string("--site-column: the name is empty; it names a column of the table");
    // Comes after the values are read, so a bad value is reported before an unsuitable file. Each
    // option given is judged apart, and the first that does not suit the files is named.
    for (const char* option : {"--columns", "--sense", "--sheet", "--site-column"}) {
        if (app.count(option) == 0)
            continue;
        const bool sheet = std::string_view(option) == "--sheet";
        // --sheet goes by the file names alone, so --format csv does not help it. The other three
        // accept --format csv whatever the names, or no format at all when each file is a
        // spreadsheet. With a.xlsx and b.txt, --sense N is refused without a format and accepted
        // with --format csv; with --format dipdir it is refused even for a.xlsx alone.
        const bool tables =
            sheet ? std::all_of(c.data_files.begin(), c.data_files.end(), notations::is_spreadsheet_name)
                  : c.format == "csv" || (c.format.empty() && std::all_of(c.data_files.begin(), c.data_files.end(),
                                                                          notations::is_spreadsheet_name));
        if (!tables)
            return std::string(option) +
                   (sheet ? " chooses a sheet of spreadsheets (.xlsx files) alone"
                          : " reads tables alone: give --format csv, or spreadsheets (.xlsx files)");
    }
    return std::nullopt;
}

// Why the options' values cannot be, or nothing; each value given becomes
// the run's.
std::optional<std::string> checked_values(const CLI::App& app, const Given& given, CommandLine& c)
{
    // The order decides which message is seen when several values are bad. checked_reading goes
    // last because it compares c.format, which checked_names has looked up by then. A failure can
    // leave c partly filled, which does no harm: the caller answers with wrong(), which carries no
    // CommandLine.
    if (auto why = checked_wholes(app, given, c))
        return why;
    if (auto why = checked_reals(app, given, c))
        return why;
    if (auto why = checked_states(app, given, c))
        return why;
    if (auto why = checked_names(app, c))
        return why;
    return checked_reading(app, given, c);
}

// The one line a wrong command line gets.
ParsedCommandLine wrong(std::string why)
{
    // A value given with a line end in it stays on the one line.
    std::replace(why.begin(), why.end(), '\n', ' ');
    std::replace(why.begin(), why.end(), '\r', ' ');
    // The missing CommandLine tells the caller that there is nothing to run; the text ends with
    // its own line end.
    return {std::nullopt, "Tarsel: " + why + " (Tarsel --help tells more)\n", 2};
}

// The first word CLI11 took for an unknown option, or nothing.
std::optional<std::string> unknown_option(const CLI::App& app)
{
    for (const std::string& word : app.remaining())
        if (word.size() > 1 && word[0] == '-')
            return word;
    return std::nullopt;
}

} // namespace

// Gives a CommandLine with an empty text and status 0 when there is something to run. Otherwise
// the CommandLine is missing and the text is to be shown, with status 0 for help and version and 2
// for a mistake.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args)
{
    // c and given come before app because its options keep references to their fields and fill
    // them during the parse.
    CommandLine c;
    Given given;
    CLI::App app(description, "Tarsel");
    app.footer(exit_statuses);
    app.set_version_flag("--version", std::string(program_name) + " " + program_version);
    add_options(app, c, given);
    // CLI11 takes the words last first. It reads --json= as --json
    // without its value and takes the next word for it: given apart, the
    // empty value is checked as any other.
    std::vector<std::string> words;
    // Words after the first -- are data file names, so one that ends in = must stay whole. Without
    // a -- this is the end of args, and each word counts as a possible option.
    const auto options_end = std::find(args.begin(), args.end(), "--");
    for (auto word = args.rbegin(); word != args.rend(); ++word) {
        // word is a reverse iterator, whose base() is one place past the word it reads, so base()
        // <= options_end holds just for words before the --. The length test asks for at least one
        // character between the dashes and the =, as in --x=.
        const bool empty_value =
            word.base() <= options_end && word->size() > 3 && word->rfind("--", 0) == 0 && word->back() == '=';
        // The value is pushed before its option because the list runs backwards: --json= followed
        // by a.txt becomes "a.txt", "", "--json", and CLI11, reading from the back, meets --json,
        // then the empty value, then the file.
        if (empty_value)
            words.push_back("");
        words.push_back(empty_value ? word->substr(0, word->size() - 1) : *word);
    }
    try {
        app.parse(words);
    } catch (const CLI::CallForHelp&) {
        return {std::nullopt, app.help(), 0};
    } catch (const CLI::CallForVersion& e) {
        return {std::nullopt, std::string(e.what()) + "\n", 0};
    } catch (const CLI::ParseError& e) {
        // A data file whose name starts with '-' is read as an option; say
        // how to give it.
        if (auto word = unknown_option(app))
            return wrong("unknown option " + printable(*word) +
                         "; -- ends the options, so a data file named so goes after it: Tarsel -- " + printable(*word));
        // DATA_FILE is the one word required.
        if (c.data_files.empty() && dynamic_cast<const CLI::RequiredError*>(&e))
            return wrong("no data file given");
        return wrong(e.what());
    }
    if (auto why = checked_values(app, given, c))
        return wrong(*why);
    // One result name cannot serve several files. An empty --output was refused in checked_names,
    // so the text alone tells here whether a name was given.
    if (!c.output.empty() && c.data_files.size() > 1)
        return wrong("--output names the result file of one data file; " + std::to_string(c.data_files.size()) +
                     " are given");
    // Refused even for a single data file, since its sites would share the one name.
    if (!c.output.empty() && c.by_site)
        return wrong("--output names the result file of one data set; --by-site writes one for each site");
    return {c, "", 0};
}

} // namespace tarsel
