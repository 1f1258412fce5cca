#include "command_line/checked_data.h"

#include "common/error.h"
#include "common/geometry.h"
#include "common/text_file.h"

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

// The data file's own reader, as the dialogue reads it.
std::vector<notations::Datum> read_own_notation(const CommandLine& c, const std::string& file)
{
    std::vector<std::int64_t> lines;
    const FaultSlipData data = read_data_file(file, &lines);
    std::vector<notations::Datum> read;
    for (std::size_t k = 0; k < data.size(); ++k) {
        const FaultSlipDatum& f = data[k];
        notations::Datum d{f.dip_direction, f.dip, f.slip_azimuth, f.slip_plunge, f.sense, lines[k], ""};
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

CheckedData read_checked(const CommandLine& c, const std::string& file)
{
    CheckedData read;
    if (c.format.empty())
        read.canonical = read_own_notation(c, file);
    else
        read.canonical = notations::read_notation_file(file, *notations::notation_named(c.format), c.declination);
    // An inversion of nothing would leave a result file of no meaning.
    if (read.canonical.empty())
        throw Error(ErrorKind::no_datum, "read_notation", "the file holds no datum");
    read.warnings = notations::check_data(read.canonical);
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

} // namespace tarsel
