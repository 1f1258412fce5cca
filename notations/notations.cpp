#include "notations.h"

#include "common/decimal_number.h"
#include "common/error.h"
#include "common/geometry.h"
#include "common/text_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <tuple>

namespace tarsel::notations {

namespace geo = tarsel::geometry;

namespace {

constexpr double degrees_per_radian = 180.0 / std::numbers::pi;
// The most data a file may hold, as the data file's reader allows.
constexpr std::size_t max_data = 32767;
// A letter within this cosine of the strike's normal tells no side or end.
constexpr double across = 1e-6;

// The sine and cosine of an angle in degrees, exact at multiples of 90
// degrees, so that a rake of 180 on a vertical plane gives a horizontal
// line, not one a rounding tilts to its other end.
void sin_cos_d(double degrees, double& s, double& c)
{
    int quadrant = 0;
    const double r = std::remquo(degrees, 90.0, &quadrant) / degrees_per_radian;
    const double sr = std::sin(r), cr = std::cos(r);
    switch (unsigned(quadrant) & 3u) {
    case 0:
        s = sr, c = cr;
        break;
    case 1:
        s = cr, c = -sr;
        break;
    case 2:
        s = -sr, c = -cr;
        break;
    default:
        s = -cr, c = sr;
        break;
    }
}

double sin_d(double degrees)
{
    double s = 0.0, c = 0.0;
    sin_cos_d(degrees, s, c);
    return s;
}

double cos_d(double degrees)
{
    double s = 0.0, c = 0.0;
    sin_cos_d(degrees, s, c);
    return c;
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string lower_text(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return r;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view unquoted(std::string_view s)
{
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

std::string shown(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// One sentence about the datum being read; the reader adds its line.
[[noreturn]] void fail(const std::string& message)
{
    throw Error("read_notation", message);
}

double number(std::string_view text, const char* what)
{
    const std::optional<float> value = decimal_to_float(text, ExponentLetters::e_or_d);
    if (!value)
        fail(not_a_float_reason(what, text, ExponentLetters::e_or_d));
    return double(*value);
}

void check_range(double value, double low, double high, const char* what)
{
    if (!(value >= low && value <= high))
        fail(std::string("the ") + what + " " + shown(value) + " is outside " + shown(low) + " to " + shown(high));
}

double azimuth(std::string_view text, const char* what)
{
    const double a = number(text, what);
    check_range(a, -360.0, 360.0, what);
    return a;
}

char sense_of(std::string_view text)
{
    const std::optional<char> s = sense_letter(unquoted(text));
    if (!s)
        fail("the sense \"" + printable(text) +
             "\" is none of N, normal, R, reverse, thrust, inverse, D, dextral, S, sinistral");
    return *s;
}

// The values of a line: separated by blanks or by a comma with blanks
// beside it; each value's end kept, so that the remark after the last
// value read is known.
struct Value {
    std::string_view text;
    std::size_t end = 0;
};

std::vector<Value> values_of(std::string_view line)
{
    std::vector<Value> values;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (is_blank(line[i]) || line[i] == ','))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_blank(line[i]) && line[i] != ',')
            ++i;
        if (i > start)
            values.push_back({unquoted(line.substr(start, i - start)), i});
    }
    return values;
}

// A remark as it reads back after the values: without the separators
// before it and the blanks after it.
std::string remark_of(std::string_view rest)
{
    while (!rest.empty() && (is_blank(rest.front()) || rest.front() == ','))
        rest.remove_prefix(1);
    return std::string(trimmed(rest));
}

std::string remark_after(std::string_view line, const std::vector<Value>& values, std::size_t used)
{
    if (used == 0 || used > values.size())
        return "";
    return remark_of(line.substr(values[used - 1].end));
}

void need(const std::vector<Value>& values, std::size_t count, const char* layout)
{
    if (values.size() < count)
        fail(std::string("the line holds ") + std::to_string(values.size()) + " values; " + layout + " are needed");
}

// A number with letters written after it (61S, 80E): the number and the
// letters, empty when there are none.
std::pair<std::string_view, std::string_view> split_letters(std::string_view text)
{
    std::size_t k = text.size();
    while (k > 0 && ((text[k - 1] >= 'A' && text[k - 1] <= 'Z') || (text[k - 1] >= 'a' && text[k - 1] <= 'z')))
        --k;
    return {text.substr(0, k), text.substr(k)};
}

// The same for the value named what, which must hold a number: without a
// digit before its letters (nan, -inf) it is no number, named as written.
std::pair<std::string_view, std::string_view> number_and_letters(std::string_view text, const char* what)
{
    const auto parts = split_letters(text);
    if (parts.first.find_first_of("0123456789") == std::string_view::npos)
        fail(not_a_float_reason(what, text, ExponentLetters::e_or_d));
    return parts;
}

double turned(double azimuth, double declination)
{
    return geo::azimuth_in_turn(azimuth + declination);
}

Datum dipdir_datum(const std::vector<Value>& v, double declination)
{
    need(v, 5, "dip direction, dip, slip azimuth, slip plunge and sense");
    Datum d;
    d.dip_direction = azimuth(v[0].text, "dip direction");
    d.dip = number(v[1].text, "dip");
    d.slip_azimuth = azimuth(v[2].text, "slip azimuth");
    d.slip_plunge = number(v[3].text, "slip plunge");
    d.sense = sense_of(v[4].text);
    check_range(d.dip, 0.0, 90.0, "dip");
    check_range(d.slip_plunge, -90.0, 90.0, "slip plunge");
    // Without a declination the values stay as written, so that the
    // inversion sees what the dialogue would read.
    if (declination != 0.0) {
        d.dip_direction = turned(d.dip_direction, declination);
        d.slip_azimuth = turned(d.slip_azimuth, declination);
    }
    return d;
}

Datum rake_datum(double strike, std::string_view dip_text, std::string_view rake_text, double declination)
{
    const double dip = number(dip_text, "dip");
    check_range(dip, 0.0, 90.0, "dip");
    const double rake = number(rake_text, "rake");
    check_range(rake, -180.0, 180.0, "rake");
    return datum_of_rake(turned(strike, declination), dip, rake);
}

double strike_of(std::string_view text)
{
    if (const std::optional<double> q = quadrant_bearing(text))
        return *q;
    return azimuth(text, "strike");
}

double side_of(std::string_view letters, const char* what)
{
    const std::optional<double> a = compass_azimuth(letters);
    if (!a)
        fail(std::string("the ") + what + " letter \"" + printable(letters) +
             "\" is none of N, NE, E, SE, S, SW, W, NW");
    return *a;
}

bool is_compass(std::string_view text)
{
    return compass_azimuth(text).has_value();
}

// strike, dip and its side, pitch and its end (or a lineation azimuth), sense.
std::pair<Datum, std::size_t> strike_quadrant_pitch_datum(const std::vector<Value>& v, double declination)
{
    const char* layout = "strike, dip with its side, pitch with its strike end, and sense";
    need(v, 4, layout);
    std::size_t i = 0;
    const double strike = strike_of(v[i++].text);
    auto [dip_text, side_text] = number_and_letters(v[i++].text, "dip");
    if (side_text.empty() && i < v.size() && is_compass(v[i].text))
        side_text = v[i++].text;
    if (side_text.empty())
        fail("the dip \"" + printable(dip_text) + "\" has no letter of the side the plane dips to");
    const double dip = number(dip_text, "dip");
    check_range(dip, 0.0, 90.0, "dip");
    const double side = side_of(side_text, "dip side");
    need(v, i + 2, layout);
    auto [pitch_text, end_text] = number_and_letters(v[i++].text, "pitch");
    // A separate letter after the pitch is its end only when a sense
    // follows it; otherwise it is the sense itself.
    if (end_text.empty() && i + 1 < v.size() && is_compass(v[i].text) && sense_letter(v[i + 1].text))
        end_text = v[i++].text;
    need(v, i + 1, layout);
    const char sense = sense_of(v[i++].text);
    const double pitch = number(pitch_text, end_text.empty() ? "lineation azimuth" : "pitch");
    const std::optional<double> dip_direction = dip_direction_of_side(strike, side);
    if (!dip_direction)
        fail("the dip side " + std::string(side_text) + " does not tell which way a plane striking " + shown(strike) +
             " dips");
    Lineation line;
    if (end_text.empty()) {
        // The classic tables give the lineation's azimuth where a pitch has
        // no letter.
        check_range(pitch, -360.0, 360.0, "lineation azimuth");
        line = lineation_of_trend(*dip_direction, dip, pitch);
    } else {
        check_range(pitch, 0.0, 90.0, "pitch");
        const std::optional<Lineation> l =
            lineation_of_pitch(*dip_direction, dip, pitch, side_of(end_text, "pitch end"));
        if (!l)
            fail("the pitch end " + std::string(end_text) + " names neither end of a plane striking " + shown(strike));
        line = *l;
    }
    Datum d;
    d.dip_direction = turned(*dip_direction, declination);
    d.dip = dip;
    d.slip_azimuth = turned(line.trend, declination);
    d.slip_plunge = line.plunge;
    d.sense = sense;
    return {d, i};
}

// The columns a CSV file may hold.
enum class Column { dip_direction, strike, dip, trend, plunge, rake, sense, kept };

struct ColumnName {
    const char* name;
    Column column;
};

constexpr std::array<ColumnName, 36> column_names{{
    {"dip_direction", Column::dip_direction},
    {"dipdir", Column::dip_direction},
    {"dip_dir", Column::dip_direction},
    {"dd", Column::dip_direction},
    {"dipdirection", Column::dip_direction},
    {"dip_azimuth", Column::dip_direction},
    {"strike", Column::strike},
    {"strike_rhr", Column::strike},
    {"rhr_strike", Column::strike},
    {"dip", Column::dip},
    {"dip_angle", Column::dip},
    {"trend", Column::trend},
    {"slip_azimuth", Column::trend},
    {"lineation_trend", Column::trend},
    {"slip_trend", Column::trend},
    {"lineation_azimuth", Column::trend},
    {"plunge", Column::plunge},
    {"slip_plunge", Column::plunge},
    {"lineation_plunge", Column::plunge},
    {"rake", Column::rake},
    {"sense", Column::sense},
    {"slip_sense", Column::sense},
    {"sense_of_slip", Column::sense},
    {"site", Column::kept},
    {"station", Column::kept},
    {"locality", Column::kept},
    {"id", Column::kept},
    {"name", Column::kept},
    {"remark", Column::kept},
    {"remarks", Column::kept},
    {"comment", Column::kept},
    {"comments", Column::kept},
    {"note", Column::kept},
    {"notes", Column::kept},
    {"label", Column::kept},
    {"number", Column::kept},
}};

const char* const recognised_columns =
    "dip_direction (dipdir, dip_dir, dd, dipdirection, dip_azimuth), strike (right-hand rule; strike_rhr, "
    "rhr_strike), dip (dip_angle), trend (slip_azimuth, lineation_trend, slip_trend, lineation_azimuth), plunge "
    "(slip_plunge, lineation_plunge), rake, sense (slip_sense, sense_of_slip), and kept as the remark: site, "
    "station, locality, id, name, remark(s), comment(s), note(s), label, number";

std::string column_key(std::string_view header)
{
    std::string key = lower_text(trimmed(unquoted(trimmed(header))));
    for (char& c : key)
        if (c == ' ' || c == '-')
            c = '_';
    return key;
}

std::vector<std::string_view> fields_of(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t stop = line.find(separator, start);
        fields.push_back(trimmed(unquoted(trimmed(line.substr(start, stop - start)))));
        if (stop == std::string_view::npos)
            return fields;
        start = stop + 1;
    }
}

struct CsvLayout {
    char separator = ',';
    std::vector<Column> columns;
    bool rake = false;
    bool strike = false;
};

CsvLayout csv_layout(std::string_view header)
{
    CsvLayout layout;
    layout.separator = header.find(';') != std::string_view::npos ? ';' : ',';
    int counts[8] = {};
    for (std::string_view field : fields_of(header, layout.separator)) {
        const std::string key = column_key(field);
        const auto known =
            std::find_if(column_names.begin(), column_names.end(), [&](const ColumnName& c) { return key == c.name; });
        if (known == column_names.end())
            fail("the column \"" + printable(field) + "\" is none Tarsel reads; it reads " + recognised_columns);
        layout.columns.push_back(known->column);
        ++counts[int(known->column)];
    }
    const auto count = [&](Column c) { return counts[int(c)]; };
    for (Column c : {Column::dip_direction, Column::strike, Column::dip, Column::trend, Column::plunge, Column::rake,
                     Column::sense})
        if (count(c) > 1)
            fail("the header names one column twice");
    layout.strike = count(Column::strike) == 1;
    layout.rake = count(Column::rake) == 1;
    const bool plane = count(Column::dip) == 1 && count(Column::dip_direction) + count(Column::strike) == 1;
    const bool lineation = layout.rake ? count(Column::trend) + count(Column::plunge) + count(Column::sense) == 0
                                       : count(Column::trend) + count(Column::plunge) + count(Column::sense) == 3;
    if (!plane || !lineation)
        fail("the header must name the plane (dip_direction or strike, and dip) and either a rake or the "
             "lineation's trend, plunge and sense");
    return layout;
}

Datum csv_datum(std::string_view line, const CsvLayout& layout, double declination)
{
    const std::vector<std::string_view> fields = fields_of(line, layout.separator);
    if (fields.size() != layout.columns.size())
        fail("the row holds " + std::to_string(fields.size()) + " fields; the header names " +
             std::to_string(layout.columns.size()));
    double values[8] = {};
    char sense = 'N';
    std::string remark;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const Column c = layout.columns[k];
        if (c == Column::kept) {
            if (!fields[k].empty())
                remark.append(remark.empty() ? "" : " ").append(fields[k]);
            continue;
        }
        if (c == Column::sense) {
            sense = sense_of(fields[k]);
            continue;
        }
        std::string text(fields[k]);
        // A spreadsheet that separates by semicolons writes decimal commas.
        if (layout.separator == ';')
            std::replace(text.begin(), text.end(), ',', '.');
        const char* what = c == Column::dip_direction ? "dip direction"
                           : c == Column::strike      ? "strike"
                           : c == Column::dip         ? "dip"
                           : c == Column::trend       ? "slip azimuth"
                           : c == Column::plunge      ? "slip plunge"
                                                      : "rake";
        values[int(c)] = number(text, what);
    }
    const auto value = [&](Column c) { return values[int(c)]; };
    const double plane_azimuth = layout.strike ? value(Column::strike) : value(Column::dip_direction);
    check_range(plane_azimuth, -360.0, 360.0, layout.strike ? "strike" : "dip direction");
    Datum d;
    if (layout.rake) {
        const double strike = layout.strike ? plane_azimuth : plane_azimuth - 90.0;
        check_range(value(Column::dip), 0.0, 90.0, "dip");
        check_range(value(Column::rake), -180.0, 180.0, "rake");
        d = datum_of_rake(turned(strike, declination), value(Column::dip), value(Column::rake));
    } else {
        check_range(value(Column::dip), 0.0, 90.0, "dip");
        check_range(value(Column::trend), -360.0, 360.0, "slip azimuth");
        check_range(value(Column::plunge), -90.0, 90.0, "slip plunge");
        d.dip_direction = layout.strike ? geo::azimuth_in_turn(plane_azimuth + 90.0) : plane_azimuth;
        d.dip = value(Column::dip);
        d.slip_azimuth = value(Column::trend);
        d.slip_plunge = value(Column::plunge);
        d.sense = sense;
        if (declination != 0.0) {
            d.dip_direction = turned(d.dip_direction, declination);
            d.slip_azimuth = turned(d.slip_azimuth, declination);
        }
    }
    d.remark = remark_of(remark);
    return d;
}

// The datum of one line in a line-per-datum notation.
Datum line_datum(std::string_view line, Notation notation, double declination)
{
    const std::vector<Value> v = values_of(line);
    Datum d;
    std::size_t used = 0;
    switch (notation) {
    case Notation::dipdir:
        d = dipdir_datum(v, declination);
        used = 5;
        break;
    case Notation::rhr_rake:
        need(v, 3, "strike, dip and rake");
        d = rake_datum(azimuth(v[0].text, "strike"), v[1].text, v[2].text, declination);
        used = 3;
        break;
    case Notation::dipdir_rake:
        need(v, 3, "dip direction, dip and rake");
        d = rake_datum(azimuth(v[0].text, "dip direction") - 90.0, v[1].text, v[2].text, declination);
        used = 3;
        break;
    case Notation::strike_quadrant_pitch:
        std::tie(d, used) = strike_quadrant_pitch_datum(v, declination);
        break;
    case Notation::csv:
        break;
    }
    d.remark = remark_after(line, v, used);
    return d;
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
                fail("more data than the limit of 32767");
            Datum d = layout ? csv_datum(*line, *layout, declination) : line_datum(*line, notation, declination);
            d.line = std::int64_t(lines.line_number());
            data.push_back(std::move(d));
        } catch (Error& e) {
            if (e.routine == "read_notation" && !e.line)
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

std::optional<char> sense_letter(std::string_view word)
{
    const std::string w = lower_text(word);
    if (w == "n" || w == "normal")
        return 'N';
    if (w == "r" || w == "reverse" || w == "thrust" || w == "inverse")
        return 'R';
    if (w == "d" || w == "dextral")
        return 'D';
    if (w == "s" || w == "sinistral")
        return 'S';
    return std::nullopt;
}

std::optional<double> compass_azimuth(std::string_view letters)
{
    static const std::array<const char*, 8> names{"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    std::string u(letters);
    for (char& c : u)
        c = upper(c);
    for (std::size_t k = 0; k < names.size(); ++k)
        if (u == names[k])
            return 45.0 * double(k);
    return std::nullopt;
}

std::optional<double> quadrant_bearing(std::string_view text)
{
    if (text.size() < 3)
        return std::nullopt;
    const char from = upper(text.front()), toward = upper(text.back());
    if ((from != 'N' && from != 'S') || (toward != 'E' && toward != 'W'))
        return std::nullopt;
    const std::string_view angle_text = text.substr(1, text.size() - 2);
    const std::optional<float> value = decimal_to_float(angle_text, ExponentLetters::e_only);
    if (!value || angle_text.find_first_of("+-eE") != std::string_view::npos)
        return std::nullopt;
    const double angle = double(*value);
    if (angle > 90.0)
        fail("the quadrant bearing " + std::string(text) + " turns more than 90 degrees from " + std::string(1, from));
    const double from_north = from == 'N' ? angle : 180.0 - angle;
    return toward == 'E' ? from_north : geo::azimuth_in_turn(-from_north);
}

Datum datum_of_rake(double strike, double dip, double rake)
{
    // Aki and Richards' slip vector of the hanging wall in (north, east,
    // down), written in the frame (east, north, up).
    const double sr = sin_d(rake), cr = cos_d(rake), ss = sin_d(strike), cs = cos_d(strike);
    const double sd = sin_d(dip), cd = cos_d(dip);
    const double north = cr * cs + sr * cd * ss;
    const double east = cr * ss - sr * cd * cs;
    const double down = -sr * sd;
    const geo::TrendPlunge line = geo::axis_of({east, north, -down});
    Datum d;
    d.dip_direction = geo::azimuth_in_turn(strike + 90.0);
    d.dip = dip;
    d.slip_azimuth = line.trend;
    d.slip_plunge = line.plunge;
    if (std::fabs(sr) >= std::fabs(cr))
        d.sense = sr > 0.0 ? 'R' : 'N';
    else
        d.sense = cr > 0.0 ? 'S' : 'D';
    // A horizontal line (on a horizontal plane) keeps the end the slip
    // points to, which a reverse sense turns over.
    if (d.sense == 'R' && line.plunge == 0.0)
        d.slip_azimuth = geo::azimuth_in_turn(line.trend + 180.0);
    return d;
}

std::optional<double> dip_direction_of_side(double strike, double side)
{
    const double c = cos_d(strike + 90.0 - side);
    if (std::fabs(c) < across)
        return std::nullopt;
    return geo::azimuth_in_turn(c > 0.0 ? strike + 90.0 : strike - 90.0);
}

std::optional<Lineation> lineation_of_pitch(double dip_direction, double dip, double pitch, double end)
{
    const double strike = dip_direction - 90.0;
    const double c = cos_d(strike - end);
    if (std::fabs(c) < across)
        return std::nullopt;
    const geo::Vector along = geo::unit_vector({c > 0.0 ? strike : strike + 180.0, 0.0});
    const geo::Vector down_dip = geo::unit_vector({dip_direction, dip});
    const geo::TrendPlunge l = geo::axis_of(cos_d(pitch) * along + sin_d(pitch) * down_dip);
    return Lineation{l.trend, l.plunge};
}

Lineation lineation_of_trend(double dip_direction, double dip, double trend)
{
    const double plunge = std::atan2(sin_d(dip) * cos_d(trend - dip_direction), cos_d(dip)) * degrees_per_radian;
    if (plunge < 0.0)
        return {geo::azimuth_in_turn(trend + 180.0), -plunge};
    return {geo::azimuth_in_turn(trend), plunge};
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
        // The text file's own faults: a line too long names its number.
        if (e.routine.empty() && e.number) {
            Error error("read_notation", "the line is longer than 65536 characters");
            error.line = *e.number;
            throw error;
        }
        // A file that cannot be read: the sentence names it.
        if (e.routine.empty())
            throw Error("read_notation", e.message);
        throw;
    }
}

std::string remark_after_values(std::string_view line, std::size_t count)
{
    return remark_after(line, values_of(line), count);
}

std::vector<Warning> check_data(const std::vector<Datum>& data)
{
    std::vector<Warning> warnings;
    const auto angle = [](double a) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", a);
        return std::string(text);
    };
    for (const Datum& d : data) {
        try {
            check_range(d.dip_direction, -360.0, 360.0, "dip direction");
            check_range(d.dip, 0.0, 90.0, "dip");
            check_range(d.slip_azimuth, -360.0, 360.0, "slip azimuth");
            check_range(d.slip_plunge, -90.0, 90.0, "slip plunge");
        } catch (Error& e) {
            e.line = d.line;
            throw;
        }
        const geo::Vector pole = geo::downward_pole({d.dip_direction, d.dip});
        const geo::Vector line = geo::unit_vector({d.slip_azimuth, d.slip_plunge});
        const double off = 90.0 - geo::angle_between_lines(pole, line);
        if (off > 10.0)
            warnings.push_back({d.line, "the lineation lies " + angle(off) +
                                            " degrees off its plane (the misfit is measured to it as written)"});
        // The strike is undefined on a horizontal plane, and a lineation
        // along the pole has no direction in the plane.
        const geo::Vector in_plane = line - geo::dot(line, pole) * pole;
        if (d.dip <= 0.0 || geo::length(in_plane) < 1e-9)
            continue;
        const double from_strike = geo::angle_between_lines(in_plane, geo::unit_vector({d.dip_direction - 90.0, 0.0}));
        const bool strike_slip = d.sense == 'D' || d.sense == 'S';
        const char* word = d.sense == 'D'   ? "dextral"
                           : d.sense == 'S' ? "sinistral"
                           : d.sense == 'R' ? "reverse"
                                            : "normal";
        if (strike_slip && from_strike > 80.0)
            warnings.push_back({d.line, std::string("a ") + word + " sense on a lineation " +
                                            angle(90.0 - from_strike) +
                                            " degrees from the dip line decides nothing reliable"});
        if (!strike_slip && from_strike < 10.0)
            warnings.push_back({d.line, std::string("a ") + word + " sense on a lineation " + angle(from_strike) +
                                            " degrees from the strike decides nothing reliable"});
    }
    return warnings;
}

std::string fdt_text(const std::vector<Datum>& data)
{
    const auto value = [](double v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.4f", v);
        std::string s = text;
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.')
            s.pop_back();
        return s == "-0" ? std::string("0") : s;
    };
    std::string text;
    for (const Datum& d : data) {
        text += value(d.dip_direction) + " " + value(d.dip) + " " + value(d.slip_azimuth) + " " + value(d.slip_plunge) +
                " " + d.sense;
        if (!d.remark.empty())
            text += " " + d.remark;
        text += "\n";
    }
    return text;
}

} // namespace tarsel::notations
