// The read loop every notation shares: a datum a line (or a row after a
// CSV file's header), no data on empty lines and lines starting with #,
// each fault named by its line.
#include "notations/notations.h"

#include "common/error.h"
#include "common/text_file.h"
#include "notations/lexing.h"
#include "notations/readers.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace tarsel::notations {

namespace {

// The most data a file may hold, as the data file's reader allows.
constexpr std::size_t max_data = 32767;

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

std::string remark_after_values(std::string_view line, std::size_t count)
{
    return remark_after(line, values_of(line), count);
}

} // namespace tarsel::notations
