#include "command_line/checked_data.h"

#include "notations/checked_file.h"

namespace tarsel {

notations::DataSet read_checked(const CommandLine& c, const std::string& file)
{
    notations::ReadingOptions options;
    if (!c.format.empty())
        options.notation = *notations::notation_named(c.format);
    options.declination = c.declination;
    options.remarks = !c.convert.empty() || !c.faults.empty();
    return notations::read_checked_file(file, options);
}

} // namespace tarsel
