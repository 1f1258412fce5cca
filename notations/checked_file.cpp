#include "notations/checked_file.h"

#include "common/error.h"
#include "common/geometry.h"
#include "common/text_file.h"
#include "fault_data.h"

#include <algorithm>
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

const char* const along_strike_warning =
    "the lineation lies along the strike, where the data file's reader cannot tell dextral from sinistral and "
    "keeps the lineation as written: its sense may be read the wrong way (--format dipdir decides it exactly)";

// The data file's own reader, as the dialogue reads it: its single
// precision values widen exactly, so that the inversion's store gets them
// back unchanged.
std::vector<Datum> read_own_notation(const std::string& file, const ReadingOptions& options,
                                     std::vector<Warning>& along_strike)
{
    std::vector<Datum> read;
    for (const FaultSlipDatum& f : read_data_file(file)) {
        if (along_strike_unsure(f))
            along_strike.push_back({f.line, along_strike_warning});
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
    std::vector<Warning> along_strike;
    const bool spreadsheet = is_spreadsheet_name(file);
    if (!options.notation && !spreadsheet) {
        read.data = read_own_notation(file, options, along_strike);
    } else {
        if (spreadsheet && options.notation && *options.notation != Notation::csv)
            throw Error(ErrorKind::bad_notation, "read_notation",
                        std::string("a spreadsheet holds a table: it reads with --format csv, not ") +
                            notation_name(*options.notation));
        ReadOptions o = options.table;
        o.notation = options.notation.value_or(Notation::csv);
        o.declination = options.declination;
        read = read_notation_file(file, o);
    }
    // An inversion of nothing would leave a result file of no meaning.
    if (read.data.empty())
        throw Error(ErrorKind::no_datum, "read_notation", "the file holds no datum");
    std::vector<Warning> checked = check_data(read.data);
    checked.insert(checked.end(), along_strike.begin(), along_strike.end());
    std::stable_sort(checked.begin(), checked.end(),
                     [](const Warning& a, const Warning& b) { return a.line < b.line; });
    read.warnings.insert(read.warnings.end(), checked.begin(), checked.end());
    return read;
}

} // namespace tarsel::notations
