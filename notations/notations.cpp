// The read loop every notation shares: a datum a line (or a row after a
// CSV file's header), no data on empty lines and lines starting with #,
// each fault named by its line.
#include "notations/notations.h"

#include "common/error.h"
#include "common/text_file.h"
#include "notations/lexing.h"
#include "notations/readers.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tarsel::notations {

namespace {

// The most data a file may hold, as the data file's reader allows.
constexpr std::size_t max_data = 32767;

bool ends_in_letter(std::string_view text)
{
    return !text.empty() && std::isalpha(static_cast<unsigned char>(text.back()));
}

// A strike-quadrant-pitch line's used values as its four fields: a dip's
// side and a pitch's end written apart are joined to their numbers.
std::vector<std::string> quadrant_fields(const std::vector<Value>& v, std::size_t used)
{
    std::vector<std::string> fields{std::string(v[0].text), std::string(v[1].text)};
    std::size_t i = 2;
    // Six values: both letters apart; five: the one whose number has none.
    if (used == 6 || (used == 5 && !ends_in_letter(v[1].text)))
        fields[1].append(v[i++].text);
    std::string pitch(v[i++].text);
    if (used - i == 2)
        pitch.append(v[i++].text);
    fields.push_back(std::move(pitch));
    fields.emplace_back(v[i].text);
    return fields;
}

ValueFields fields_of_notation(Notation notation)
{
    switch (notation) {
    case Notation::dipdir:
        return ValueFields::dipdir;
    case Notation::rhr_rake:
        return ValueFields::rhr_rake;
    case Notation::dipdir_rake:
        return ValueFields::dipdir_rake;
    case Notation::strike_quadrant_pitch:
        return ValueFields::strike_quadrant_pitch;
    case Notation::csv:
        break;
    }
    return ValueFields::none;
}

// The values a line-per-datum notation used, as written.
void keep_line_values(Datum& d, const std::vector<Value>& v, std::size_t used, Notation notation)
{
    d.fields = fields_of_notation(notation);
    if (d.fields == ValueFields::strike_quadrant_pitch) {
        d.values_read = quadrant_fields(v, used);
        return;
    }
    for (std::size_t i = 0; i < used && i < v.size(); ++i)
        d.values_read.emplace_back(v[i].text);
}

// The value fields of a CSV row, as written, in the order of the notation
// its header's columns make.
void keep_csv_values(Datum& d, std::string_view line, const CsvLayout& layout)
{
    std::vector<std::string> cells;
    for (std::size_t start = 0;;) {
        const std::size_t stop = line.find(layout.separator, start);
        cells.emplace_back(trimmed(unquoted(trimmed(line.substr(start, stop - start)))));
        if (stop == std::string_view::npos)
            break;
        start = stop + 1;
    }
    const auto cell = [&](Column wanted) {
        const auto at = std::find(layout.columns.begin(), layout.columns.end(), wanted);
        std::string text = at == layout.columns.end() ? std::string() : cells[std::size_t(at - layout.columns.begin())];
        if (layout.separator == ';' && wanted != Column::sense)
            std::replace(text.begin(), text.end(), ',', '.');
        return text;
    };
    d.fields = layout.rake ? (layout.strike ? ValueFields::rhr_rake : ValueFields::dipdir_rake)
                           : (layout.strike ? ValueFields::strike_lineation : ValueFields::dipdir);
    d.values_read = {cell(layout.strike ? Column::strike : Column::dip_direction), cell(Column::dip)};
    const std::vector<Column> rest = layout.rake ? std::vector<Column>{Column::rake}
                                                 : std::vector<Column>{Column::trend, Column::plunge, Column::sense};
    for (const Column c : rest)
        d.values_read.push_back(cell(c));
}

// The datum of one line in a line-per-datum notation.
Datum line_datum(std::string_view line, Notation notation, double declination)
{
    const std::vector<Value> v = values_of(line);
    LineDatum d;
    switch (notation) {
    case Notation::dipdir:
        d = dipdir_line_datum(v, declination);
        break;
    case Notation::rhr_rake:
        d = rhr_rake_line_datum(v, declination);
        break;
    case Notation::dipdir_rake:
        d = dipdir_rake_line_datum(v, declination);
        break;
    case Notation::strike_quadrant_pitch:
        d = strike_quadrant_pitch_line_datum(v, declination);
        break;
    case Notation::csv:
        break;
    }
    d.datum.remark = remark_after(line, v, d.used);
    keep_line_values(d.datum, v, d.used, notation);
    return std::move(d.datum);
}

bool is_no_datum(std::string_view line)
{
    const std::string_view t = trimmed(line);
    return t.empty() || t.front() == '#';
}

template <class Lines>
std::vector<Datum> read_lines(Lines& lines, Notation notation, double declination)
{
    std::vector<Datum> data;
    std::optional<CsvLayout> layout;
    while (const std::optional<std::string_view> line = lines.next_line()) {
        if (is_no_datum(*line))
            continue;
        try {
            if (notation == Notation::csv && !layout) {
                layout = csv_layout(*line);
                continue;
            }
            if (data.size() == max_data)
                fail("more data than the limit of 32767", ErrorKind::too_many_data);
            Datum d = layout ? csv_datum(*line, *layout, declination) : line_datum(*line, notation, declination);
            if (layout)
                keep_csv_values(d, *line, *layout);
            d.line = std::int64_t(lines.line_number());
            data.push_back(std::move(d));
        } catch (Error& e) {
            if (!e.line)
                e.line = std::int64_t(lines.line_number());
            throw;
        }
    }
    if (notation == Notation::csv && !layout)
        fail("the file has no header row naming its columns");
    return data;
}

// A file a line at a time, each line's number as the text reader counts.
class FileLines {
public:
    // A lone CR ends a line too, as in files from older Macintosh programs.
    explicit FileLines(const std::string& path) : file_(path, LineEnds::cr_or_lf, true) {}
    std::optional<std::string_view> next_line() { return file_.next_line(); }
    std::int64_t line_number() const { return std::int64_t(file_.line_number()); }

private:
    TextFile file_;
};

} // namespace

std::optional<Notation> notation_named(std::string_view name)
{
    if (name == "dipdir")
        return Notation::dipdir;
    if (name == "rhr-rake")
        return Notation::rhr_rake;
    if (name == "dipdir-rake")
        return Notation::dipdir_rake;
    if (name == "strike-quadrant-pitch")
        return Notation::strike_quadrant_pitch;
    if (name == "csv")
        return Notation::csv;
    return std::nullopt;
}

std::vector<Datum> read_notation_text(std::string_view text, Notation notation, double declination)
{
    TextLines lines(text, LineEnds::cr_or_lf);
    return read_lines(lines, notation, declination);
}

std::vector<Datum> read_notation_file(const std::string& path, Notation notation, double declination)
{
    std::optional<FileLines> lines;
    try {
        lines.emplace(path);
        return read_lines(*lines, notation, declination);
    } catch (const Error& e) {
        // The text file's own faults, in this reader's words: a line too
        // long names its number; a file that cannot be read, the sentence
        // names it.
        if (e.kind == ErrorKind::line_too_long) {
            Error error(e.kind, "read_notation", "the line is longer than 65536 characters");
            error.file = e.file;
            error.line = e.line;
            throw error;
        }
        if (e.kind == ErrorKind::file_unreadable) {
            Error error(e.kind, "read_notation", e.message);
            error.file = e.file;
            throw error;
        }
        throw;
    }
}

std::vector<std::string> value_texts(std::string_view line)
{
    std::vector<std::string> texts;
    for (const Value& v : values_of(line))
        texts.emplace_back(v.text);
    return texts;
}

std::string remark_after_values(std::string_view line, std::size_t count)
{
    return remark_after(line, values_of(line), count);
}

} // namespace tarsel::notations
