/*
 * Turns the program's arguments into a filled CommandLine, or into a text and an exit status when
 * there is nothing to run. The options are bound to the fields of one CommandLine, so parsing
 * writes straight into it, and CLI11 reports help, version and errors by exceptions that are
 * turned into return values here. Rules for a single option are attached to that option; the one
 * rule that joins two of them is tested after parsing.
 */
#include "command_line.h"

#include "notations/notations.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <sstream>

namespace tarsel {

namespace {

// The number of candidate states is plain text here, so a change to the grid's size must be
// repeated by hand.
const char* const description =
    "Tarsel finds the reduced stress states that explain a set of fault-slip data: it scores 59400\n"
    "candidate states against every fault, writes them ranked into a CDM result file, and reports\n"
    "the best state refined, how well it is constrained and how each fault fits it.\n"
    "Without arguments Tarsel asks for its files and the weight function at the console.";

const char* const exit_statuses = "Exit status: 0 when every data file gave its results, 1 when any failed,\n"
                                  "2 for a wrong command line.";

// CLI11 keeps references to the fields of c, so c must outlive the parsing. capture_default_str
// copies a field's value at this moment into the help, which is why c must already hold its
// defaults.
void add_options(CLI::App& app, CommandLine& c)
{
    app.add_option("DATA_FILE", c.data_files, "fault-slip data files, each inverted to results of its own")->required();
    // Range includes both ends: 1 and 4 pass, while 0 or 5 ends the parse with an error and so
    // status 2.
    app.add_option("-w,--weight", c.weight_number,
                   "weight function of the misfit angle: 1 cosine, 2 linear, 3 tangent, 4 hyperbolic tangent")
        ->check(CLI::Range(1, 4))
        ->capture_default_str();
    app.add_option("-o,--output", c.output,
                   "the CDM result file (one data file only) [default: the data file's name with .cdm]");
    app.add_flag("-f,--force", c.force, "replace existing output files");
    app.add_option("--json", c.json, "the report as JSON (a folder when there are several data files)");
    app.add_option("--faults", c.faults, "one CSV row per datum (a folder when there are several data files)");
    app.add_option("--bootstrap", c.bootstrap, "resamples for the confidence region (0: none)")
        ->check(CLI::Range(0, 1000000))
        ->capture_default_str();
    app.add_option("--seed", c.seed, "seed of the resampling")->capture_default_str();
    app.add_option("--confidence", c.confidence, "confidence level in percent")
        ->check(CLI::Range(1.0, 99.9))
        ->capture_default_str();
    app.add_option("--misfit-limit", c.misfit_limit, "a datum whose misfit angle exceeds it (degrees) is flagged")
        ->check(CLI::Range(0.0, 180.0))
        ->capture_default_str();
    app.add_flag("--drop-not-explained", c.drop_not_explained, "invert again without the flagged data and report both");
    app.add_flag("-q,--quiet", c.quiet, "no report on standard output");
    // notation_names only feeds the help text; the check accepts exactly the words listed below,
    // so a new notation must be added to both.
    app.add_option("--format", c.format,
                   std::string("the notation of the data files: ") + notations::notation_names +
                       " [default: dipdir, the data file's own]")
        ->check(CLI::IsMember({"dipdir", "rhr-rake", "dipdir-rake", "strike-quadrant-pitch", "csv"}));
    app.add_option("--declination", c.declination,
                   "magnetic declination in degrees, east positive, added to every azimuth and strike")
        ->check(CLI::Range(-180.0, 180.0))
        ->capture_default_str();
    app.add_option("--convert", c.convert,
                   "a folder where each data file is written, after reading and checking, as NAME.fdt in the "
                   "data file's own notation");
    app.add_option("--plots", c.plots,
                   "the folder of the figures DATA_net, DATA_poles, DATA_mohr and DATA_misfit (made if missing)")
        ->type_name("DIR");
    app.add_option("--plot-format", c.plot_format, "the figures' format: png, svg or pdf")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"png", "svg", "pdf"}))
        ->capture_default_str();
}

// The one line a wrong command line gets.
ParsedCommandLine wrong(const std::string& why)
{
    return {std::nullopt, "Tarsel: " + why + " (Tarsel --help tells more)\n", 2};
}

} // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& args)
{
    // Declared before app, which holds references into it.
    CommandLine c;
    CLI::App app(description, "Tarsel");
    app.footer(exit_statuses);
    app.set_version_flag("--version", "Tarsel 1.0");
    add_options(app, c);
    // CLI11 takes the words last first.
    std::vector<std::string> words(args.rbegin(), args.rend());
    // The order of the handlers matters: CLI11 derives its help and version exceptions from
    // ParseError, so the general handler must come last or both would end with status 2.
    try {
        app.parse(words);
    } catch (const CLI::CallForHelp&) {
        return {std::nullopt, app.help(), 0};
    } catch (const CLI::CallForVersion& e) {
        return {std::nullopt, std::string(e.what()) + "\n", 0};
    } catch (const CLI::ParseError& e) {
        std::string why = e.what();
        // Keeps the message to one line, even when CLI11's own text has several.
        std::replace(why.begin(), why.end(), '\n', ' ');
        if (c.data_files.empty() && why.find("DATA_FILE") != std::string::npos)
            why = "no data file given";
        return wrong(why);
    }
    // With two data files and --output the message ends in "2 are given"; without --output any
    // number of files passes.
    if (!c.output.empty() && c.data_files.size() > 1)
        return wrong("--output names the result file of one data file; " + std::to_string(c.data_files.size()) +
                     " are given");
    return {c, "", 0};
}

} // namespace tarsel
