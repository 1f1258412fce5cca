#include "notations/checked_file.h"

#include "common/error.h"
#include "common/geometry.h"
#include "common/text_file.h"
#include "fault_data.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace tarsel::notations {

namespace {

// The remark after the fifth value of each datum's first line, as the
// data file's reader leaves it unread, and the five values as written
// (a datum's values may run on over the lines that follow).
void add_line_texts(const std::string& file, std::vector<Datum>& data)
{
    TextFile text(file, LineEnds::cr_or_lf, true); // the lines as the data file's reader counts them
    std::optional<std::string_view> line;
    for (Datum& d : data) {
        while (std::int64_t(text.line_number()) < d.line && (line = text.next_line()))
            ;
        if (!line || std::int64_t(text.line_number()) != d.line)
            continue; // two data on one line: the line's values are the first's
        d.remark = remark_after_values(*line, 5);
        d.fields = ValueFields::dipdir;
        d.values_read = value_texts(*line);
        while (d.values_read.size() < 5 && (line = text.next_line()))
            for (std::string& value : value_texts(*line))
                d.values_read.push_back(std::move(value));
        d.values_read.resize(5);
    }
}

// The data file's own reader, as the dialogue reads it: its single
// precision values widen exactly, so that the inversion's store gets them
// back unchanged.
std::vector<Datum> read_own_notation(const std::string& file, const ReadingOptions& options)
{
    std::vector<Datum> read;
    for (const FaultSlipDatum& f : read_data_file(file)) {
        Datum d;
        d.dip_direction = f.dip_direction;
        d.dip = f.dip;
        d.slip_azimuth = f.slip_azimuth;
        d.slip_plunge = f.slip_plunge;
        d.line = f.line;
        d.sense = char(std::toupper(static_cast<unsigned char>(f.sense)));
        if (options.declination != 0.0) {
            d.dip_direction = geometry::azimuth_in_turn(d.dip_direction + options.declination);
            d.slip_azimuth = geometry::azimuth_in_turn(d.slip_azimuth + options.declination);
        }
        read.push_back(d);
    }
    if (options.remarks)
        add_line_texts(file, read);
    return read;
}

} // namespace

DataSet read_checked_file(const std::string& file, const ReadingOptions& options)
{
    DataSet read;
    if (!options.notation)
        read.data = read_own_notation(file, options);
    else
        read.data = read_notation_file(file, *options.notation, options.declination);
    // An inversion of nothing would leave a result file of no meaning.
    if (read.data.empty())
        throw Error(ErrorKind::no_datum, "read_notation", "the file holds no datum");
    read.warnings = check_data(read.data);
    return read;
}

} // namespace tarsel::notations
