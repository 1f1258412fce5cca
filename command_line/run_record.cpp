/*
 * Builds the JSON texts that tell which program and options gave a result, with ordered_json
 * keeping the members in the order written here.
 */
#include "command_line/run_record.h"

#include "answer/report.h"

#include <nlohmann/json.hpp>

namespace tarsel {

namespace {

using nlohmann::ordered_json;

ordered_json name_or_null(const std::string& name)
{
    // Both branches are made ordered_json, since a conditional needs one common type for null and
    // text.
    return name.empty() ? ordered_json(nullptr) : ordered_json(name);
}

} // namespace

std::string program_json(int indent)
{
    return answer::json_text({{"name", program_name}, {"version", program_version}}, indent);
}

std::string options_json(const CommandLine& c, int indent)
{
    // Each inner pair starts with a string, which is what makes the library read the list as an
    // object and not an array. An empty format is recorded as dipdir, so the reader needs no
    // knowledge of the default; a states count of 0 is recorded below as "auto".
    ordered_json j = {
        {"notation", c.format.empty() ? std::string("dipdir") : c.format},
        {"declination", c.declination},
        {"weight", c.weight_number},
        {"bootstrap", c.bootstrap},
        {"seed", c.seed},
        {"confidence", c.confidence},
        {"misfit_limit", c.misfit_limit},
        {"drop_not_explained", c.drop_not_explained},
        {"by_site", c.by_site},
        {"output", name_or_null(c.output)},
        {"json", name_or_null(c.json)},
        {"faults", name_or_null(c.faults)},
        {"dihedra", name_or_null(c.dihedra)},
        {"convert", name_or_null(c.convert)},
        {"plots", name_or_null(c.plots)},
        {"plot_format", c.plot_format},
        {"summary", name_or_null(c.summary)},
        {"summary_json", name_or_null(c.summary_json)},
        {"force", c.force},
        {"quiet", c.quiet},
    };
    // Recorded only when asked for: a run without it records what it did.
    if (c.states != CommandLine::no_states)
        j["states"] = c.states == 0 ? ordered_json("auto") : ordered_json(c.states);
    return answer::json_text(j, indent);
}

} // namespace tarsel
