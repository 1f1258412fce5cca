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

namespace tarsel::notations {

namespace {

// The remark after the fifth value of each datum's first line, as the
// data file's reader leaves it unread.
void add_remarks(const std::string& file, std::vector<Datum>& data)
{
    TextFile text(file, LineEnds::cr_or_lf, true); // the lines as the data file's reader counts them
    for (Datum& d : data) {
        std::optional<std::string_view> line;
        while (std::int64_t(text.line_number()) < d.line && (line = text.next_line()))
            ;
        if (line)
            d.remark = remark_after_values(*line, 5);
    }
}

// The data file's own reader, as the dialogue reads it: its single
// precision values widen exactly, so that the inversion's store gets them
// back unchanged.
std::vector<Datum> read_own_notation(const std::string& file, const ReadingOptions& options)
{
    std::vector<Datum> read;
    for (const FaultSlipDatum& f : read_data_file(file)) {
        Datum d{f.dip_direction, f.dip, f.slip_azimuth, f.slip_plunge, f.sense, f.line, "", ""};
        d.sense = char(std::toupper(static_cast<unsigned char>(d.sense)));
        if (options.declination != 0.0) {
            d.dip_direction = geometry::azimuth_in_turn(d.dip_direction + options.declination);
            d.slip_azimuth = geometry::azimuth_in_turn(d.slip_azimuth + options.declination);
        }
        read.push_back(d);
    }
    if (options.remarks)
        add_remarks(file, read);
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
