#include "command_line/checked_data.h"

#include "common/error.h"
#include "common/geometry.h"
#include "common/text_file.h"

#include <cctype>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarsel {

namespace {

// The remark after the fifth value of each datum's first line, as the
// data file's reader leaves it unread, and the five values as written
// (a datum's values may run on over the lines that follow).
void add_line_texts(const std::string& file, std::vector<notations::Datum>& data)
{
    TextFile text(file, LineEnds::cr_or_lf, true); // the lines as the data file's reader counts them
    std::optional<std::string_view> line;
    for (notations::Datum& d : data) {
        while (std::int64_t(text.line_number()) < d.line && (line = text.next_line()))
            ;
        if (!line || std::int64_t(text.line_number()) != d.line)
            continue; // two data on one line: the line's values are the first's
        d.remark = notations::remark_after_values(*line, 5);
        d.fields = notations::ValueFields::dipdir;
        d.values_read = notations::value_texts(*line);
        while (d.values_read.size() < 5 && (line = text.next_line()))
            for (std::string& value : notations::value_texts(*line))
                d.values_read.push_back(std::move(value));
        d.values_read.resize(5);
    }
}

// The data file's own reader, as the dialogue reads it: its single
// precision values widen exactly, so that the inversion's store gets them
// back unchanged.
std::vector<notations::Datum> read_own_notation(const CommandLine& c, const std::string& file)
{
    std::vector<notations::Datum> read;
    for (const FaultSlipDatum& f : read_data_file(file)) {
        notations::Datum d;
        d.dip_direction = f.dip_direction;
        d.dip = f.dip;
        d.slip_azimuth = f.slip_azimuth;
        d.slip_plunge = f.slip_plunge;
        d.sense = f.sense;
        d.line = f.line;
        d.sense = char(std::toupper(static_cast<unsigned char>(d.sense)));
        if (c.declination != 0.0) {
            d.dip_direction = geometry::azimuth_in_turn(d.dip_direction + c.declination);
            d.slip_azimuth = geometry::azimuth_in_turn(d.slip_azimuth + c.declination);
        }
        read.push_back(d);
    }
    if (!c.convert.empty() || !c.faults.empty())
        add_line_texts(file, read);
    return read;
}

} // namespace

notations::DataSet read_checked(const CommandLine& c, const std::string& file)
{
    notations::DataSet read;
    if (c.format.empty())
        read.data = read_own_notation(c, file);
    else
        read.data = notations::read_notation_file(file, *notations::notation_named(c.format), c.declination);
    // An inversion of nothing would leave a result file of no meaning.
    if (read.data.empty())
        throw Error(ErrorKind::no_datum, "read_notation", "the file holds no datum");
    read.warnings = notations::check_data(read.data);
    return read;
}

} // namespace tarsel
