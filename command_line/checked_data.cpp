#include "command_line/checked_data.h"

#include "common/error.h"
#include "common/geometry.h"
#include "common/text_file.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tarsel {

namespace {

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

const char* const along_strike_warning =
    "the lineation lies along the strike, where the data file's reader cannot tell dextral from sinistral and "
    "keeps the lineation as written: its sense may be read the wrong way (--format dipdir decides it exactly)";

// The data file's own reader, as the dialogue reads it: its single
// precision values widen exactly, so that the inversion's store gets them
// back unchanged.
std::vector<notations::Datum> read_own_notation(const CommandLine& c, const std::string& file,
                                                std::vector<notations::Warning>& along_strike)
{
    std::vector<notations::Datum> read;
    for (const FaultSlipDatum& f : read_data_file(file)) {
        if (along_strike_unsure(f))
            along_strike.push_back({f.line, along_strike_warning});
        notations::Datum d{f.dip_direction, f.dip, f.slip_azimuth, f.slip_plunge, f.sense, f.line, "", ""};
        d.sense = char(std::toupper(static_cast<unsigned char>(d.sense)));
        if (c.declination != 0.0) {
            d.dip_direction = geometry::azimuth_in_turn(d.dip_direction + c.declination);
            d.slip_azimuth = geometry::azimuth_in_turn(d.slip_azimuth + c.declination);
        }
        read.push_back(d);
    }
    if (!c.convert.empty())
        add_remarks(file, read);
    return read;
}

} // namespace

notations::DataSet read_checked(const CommandLine& c, const std::string& file)
{
    notations::DataSet read;
    std::vector<notations::Warning> along_strike;
    const bool spreadsheet = notations::is_spreadsheet_name(file);
    if (c.format.empty() && !spreadsheet) {
        read.data = read_own_notation(c, file, along_strike);
    } else {
        if (spreadsheet && !c.format.empty() && c.format != "csv")
            throw Error(ErrorKind::bad_notation, "read_notation",
                        "a spreadsheet holds a table: it reads with --format csv, not " + c.format);
        notations::ReadOptions options;
        options.notation = c.format.empty() ? notations::Notation::csv : *notations::notation_named(c.format);
        options.declination = c.declination;
        options.columns = c.columns;
        options.sense = c.sense;
        options.skip_incomplete = c.skip_incomplete;
        options.sheet = c.sheet;
        options.site_column = c.site_column;
        read = notations::read_notation_file(file, options);
    }
    // An inversion of nothing would leave a result file of no meaning.
    if (read.data.empty())
        throw Error(ErrorKind::no_datum, "read_notation", "the file holds no datum");
    std::vector<notations::Warning> checked = notations::check_data(read.data);
    checked.insert(checked.end(), along_strike.begin(), along_strike.end());
    std::stable_sort(checked.begin(), checked.end(),
                     [](const notations::Warning& a, const notations::Warning& b) { return a.line < b.line; });
    read.warnings.insert(read.warnings.end(), checked.begin(), checked.end());
    return read;
}

} // namespace tarsel
