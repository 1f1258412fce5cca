/*
 * Carries the reading choices of a parsed command line over to the notation reader's options and
 * lets that reader open, parse and check the file.
 */
#include "command_line/checked_data.h"

#include "notations/checked_file.h"

namespace tarsel {

notations::DataSet read_checked(const CommandLine& c, const std::string& file)
{
    notations::ReadingOptions options;
    // The lookup is dereferenced untested because parse_command_line refuses a format that
    // notation_named does not know.
    if (!c.format.empty())
        options.notation = *notations::notation_named(c.format);
    options.declination = c.declination;
    options.table.columns = c.columns;
    options.table.sense = c.sense;
    options.table.skip_incomplete = c.skip_incomplete;
    options.table.sheet = c.sheet;
    options.table.site_column = c.site_column;
    // --faults needs the remarks too, not --convert alone.
    options.remarks = !c.convert.empty() || !c.faults.empty();
    return notations::read_checked_file(file, options);
}

} // namespace tarsel
