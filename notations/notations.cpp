// The read loop every notation shares: a datum a line (or a row after a
// CSV file's header), no data on empty lines and lines starting with #,
// each fault named by its line.
#include "notations/notations.h"

#include "common/error.h"
#include "common/text_file.h"
#include "notations/lexing.h"
#include "notations/readers.h"
#include "notations/words.h"
#include "notations/xlsx.h"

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

// The value fields of a table's row, as written, in the order of the
// notation its columns make: a dip's side and a pitch's end in columns of
// their own joined to their numbers, a decimal comma made a point.
void keep_table_values(Datum& d, const std::vector<std::string>& fields, const CsvLayout& layout)
{
    const auto cell = [&](Column wanted) {
        const auto at = std::find(layout.columns.begin(), layout.columns.end(), wanted);
        const std::size_t k = std::size_t(at - layout.columns.begin());
        std::string text(at == layout.columns.end() || k >= fields.size() ? std::string_view() : trimmed(fields[k]));
        if (layout.decimal_comma && wanted != Column::sense && wanted != Column::dip_side &&
            wanted != Column::pitch_end)
            std::replace(text.begin(), text.end(), ',', '.');
        return text;
    };
    const bool strike = layout.has(Column::strike);
    const Column plane = strike ? Column::strike : Column::dip_direction;
    if (layout.has(Column::rake)) {
        d.fields = strike ? ValueFields::rhr_rake : ValueFields::dipdir_rake;
        d.values_read = {cell(plane), cell(Column::dip), cell(Column::rake)};
    } else if (layout.has(Column::pitch)) {
        d.fields = ValueFields::strike_quadrant_pitch;
        d.values_read = {cell(plane), cell(Column::dip) + cell(Column::dip_side),
                         cell(Column::pitch) + cell(Column::pitch_end), cell(Column::sense)};
    } else {
        d.fields = strike ? ValueFields::strike_lineation : ValueFields::dipdir;
        d.values_read = {cell(plane), cell(Column::dip), cell(Column::trend), cell(Column::plunge),
                         cell(Column::sense)};
    }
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

// A datum left out by --skip-incomplete, told.
void skipped(const Error& e, std::int64_t line, DataSet& read)
{
    read.warnings.push_back({line, e.message + "; the datum is left out (--skip-incomplete)"});
}

// Reads one datum, its errors named by their line; a datum with a value
// missing is left out under --skip-incomplete.
template <class Read>
void read_datum(std::int64_t line, const ReadOptions& options, DataSet& read, const Read& datum)
{
    try {
        if (read.data.size() == max_data)
            fail("more data than the limit of 32767", ErrorKind::too_many_data);
        Datum d = datum();
        d.line = line;
        read.data.push_back(std::move(d));
    } catch (Error& e) {
        if (!e.line)
            e.line = line;
        if (e.kind == ErrorKind::missing_value && options.skip_incomplete) {
            skipped(e, line, read);
            return;
        }
        throw;
    }
}

// A table's rows after its header (or its --columns), each a datum.
class TableRows {
public:
    explicit TableRows(const ReadOptions& options) : options_(options) {}

    void row(const std::vector<std::string>& fields, std::int64_t line, DataSet& read)
    {
        if (std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return trimmed(f).empty(); }))
            return; // a spreadsheet's empty row
        if (!layout_) {
            try {
                first_row(fields, line, read);
            } catch (Error& e) {
                if (!e.line)
                    e.line = line;
                throw;
            }
            if (!options_.columns.empty() && !reads_as_header(fields))
                read_datum(line, options_, read, [&] { return datum_of(fields); });
            return;
        }
        read_datum(line, options_, read, [&] { return datum_of(fields); });
    }

    void finish() const
    {
        if (!layout_)
            fail(options_.columns.empty() ? "the file has no header row naming its columns" : "the file holds no row");
    }

    bool decimal_comma = false;

private:
    Datum datum_of(const std::vector<std::string>& fields) const
    {
        Datum d = csv_datum(fields, *layout_, options_.declination);
        keep_table_values(d, fields, *layout_);
        return d;
    }

    void first_row(const std::vector<std::string>& fields, std::int64_t line, DataSet& read)
    {
        layout_ = csv_layout(options_.columns.empty() ? fields : options_.columns, options_);
        layout_->decimal_comma = decimal_comma;
        if (!layout_->ignored.empty())
            read.warnings.push_back({line, layout_->ignored});
    }

    const ReadOptions& options_;
    std::optional<CsvLayout> layout_;
};

template <class Lines>
DataSet read_lines(Lines& lines, const ReadOptions& options)
{
    DataSet read;
    TableRows table(options);
    std::optional<char> separator;
    while (const std::optional<std::string_view> line = lines.next_line()) {
        if (is_no_datum(*line))
            continue;
        const std::int64_t at = std::int64_t(lines.line_number());
        if (options.notation != Notation::csv) {
            read_datum(at, options, read, [&] { return line_datum(*line, options.notation, options.declination); });
            continue;
        }
        if (!separator) {
            separator = csv_separator(*line);
            table.decimal_comma = *separator == ';';
        }
        std::vector<std::string> fields;
        try {
            fields = csv_fields(*line, *separator);
        } catch (Error& e) {
            e.line = at;
            throw;
        }
        table.row(fields, at, read);
    }
    if (options.notation == Notation::csv)
        table.finish();
    return read;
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
    for (const Notation n :
         {Notation::dipdir, Notation::rhr_rake, Notation::dipdir_rake, Notation::strike_quadrant_pitch, Notation::csv})
        if (name == notation_name(n))
            return n;
    return std::nullopt;
}

const char* notation_name(Notation notation)
{
    switch (notation) {
    case Notation::dipdir:
        return "dipdir";
    case Notation::rhr_rake:
        return "rhr-rake";
    case Notation::dipdir_rake:
        return "dipdir-rake";
    case Notation::strike_quadrant_pitch:
        return "strike-quadrant-pitch";
    case Notation::csv:
        break;
    }
    return "csv";
}

std::optional<char> sense_named(std::string_view word)
{
    return sense_letter(word);
}

bool is_spreadsheet_name(std::string_view path)
{
    return path.size() > 5 && lower_text(path.substr(path.size() - 5)) == ".xlsx";
}

DataSet read_spreadsheet(std::string_view bytes, const ReadOptions& options)
{
    DataSet read;
    TableRows table(options);
    sheet_rows(bytes, options.sheet, [&](const SheetRow& row) { table.row(row.cells, row.line, read); });
    table.finish();
    return read;
}

DataSet read_notation_text(std::string_view text, const ReadOptions& options)
{
    TextLines lines(text, LineEnds::cr_or_lf);
    return read_lines(lines, options);
}

DataSet read_notation_file(const std::string& path, const ReadOptions& options)
{
    if (options.notation == Notation::csv && is_spreadsheet_name(path))
        return read_spreadsheet(spreadsheet_bytes(path), options);
    std::optional<FileLines> lines;
    try {
        lines.emplace(path);
        return read_lines(*lines, options);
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

std::vector<Datum> read_notation_text(std::string_view text, Notation notation, double declination)
{
    return read_notation_text(text, ReadOptions{notation, declination, {}, 0, false, "", ""}).data;
}

std::vector<Datum> read_notation_file(const std::string& path, Notation notation, double declination)
{
    return read_notation_file(path, ReadOptions{notation, declination, {}, 0, false, "", ""}).data;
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
