// csv: a table whose header row (or --columns) names the columns, then a
// datum a row; commas, semicolons (as spreadsheets with decimal commas
// write), tabs or blanks between the fields. A spreadsheet's sheet gives
// its rows of cells to the same reading (xlsx.h).
#include "common/error.h"
#include "common/geometry.h"
#include "notations/lexing.h"
#include "notations/notations.h"
#include "notations/ranges.h"
#include "notations/readers.h"
#include "notations/words.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::notations {

namespace {

// Names are stored as column_key writes them, in lower case with underscores; an entry with a
// capital or a blank in it would never match a header.
struct ColumnName {
    const char* name;
    Column column;
};

// The size must follow the entries. If it were larger, the leftover elements would hold null
// names, and known_column's comparison would read through them.
constexpr std::array<ColumnName, 53> column_names{{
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
    {"dip_side", Column::dip_side},
    {"dip_quadrant", Column::dip_side},
    {"dip_card", Column::dip_side},
    {"dip_cardinal", Column::dip_side},
    {"dip_letter", Column::dip_side},
    {"trend", Column::trend},
    {"slip_azimuth", Column::trend},
    {"lineation_trend", Column::trend},
    {"slip_trend", Column::trend},
    {"lineation_azimuth", Column::trend},
    {"plunge", Column::plunge},
    {"slip_plunge", Column::plunge},
    {"lineation_plunge", Column::plunge},
    {"rake", Column::rake},
    {"pitch", Column::pitch},
    {"pitch_angle", Column::pitch},
    {"pitch_from", Column::pitch_end},
    {"pitch_end", Column::pitch_end},
    {"pitch_card", Column::pitch_end},
    {"pitch_cardinal", Column::pitch_end},
    {"pitch_quadrant", Column::pitch_end},
    {"pitch_letter", Column::pitch_end},
    {"sense", Column::sense},
    {"slip_sense", Column::sense},
    {"sense_of_slip", Column::sense},
    {"site", Column::site},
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
    {"no", Column::kept},
    {"fault", Column::kept},
    {"sample", Column::kept},
    {"-", Column::ignored},
}};

// Names a table uses for more than one field: read as any, they could
// misread every row.
constexpr std::array<const char*, 7> ambiguous_names{
    {"azimuth", "azi", "direction", "dir", "angle", "inclination", "quadrant"}};

// The value a column holds, as the messages name it.
const char* column_value(Column c)
{
    switch (c) {
    case Column::dip_direction:
        return "dip direction";
    case Column::strike:
        return "strike";
    case Column::dip:
        return "dip";
    case Column::dip_side:
        return "dip side";
    case Column::trend:
        return "slip azimuth";
    case Column::plunge:
        return "slip plunge";
    case Column::rake:
        return "rake";
    case Column::pitch:
        return "pitch";
    case Column::pitch_end:
        return "pitch end";
    case Column::sense:
        return "sense";
    default:
        return "remark";
    }
}

// Brings a header to the spelling of column_names. The text is trimmed on both sides of the
// unquoting because the quotes may themselves hold blanks: " Dip-Direction " in quotes becomes
// dip_direction.
std::string column_key(std::string_view header)
{
    std::string key = lower_text(trimmed(unquoted(trimmed(header))));
    for (char& c : key)
        if (c == ' ' || c == '-')
            c = '_';
    // The loop has turned a lone hyphen into an underscore; it is turned back here so that it
    // meets the table's "-" entry, which marks a column to ignore without a word.
    return key == "_" ? "-" : key;
}

const ColumnName* known_column(std::string_view key)
{
    const auto known =
        std::find_if(column_names.begin(), column_names.end(), [&](const ColumnName& c) { return key == c.name; });
    // The pointer goes into the constant table, so it stays valid; null means that the key is no
    // known spelling.
    return known == column_names.end() ? nullptr : &*known;
}

bool is_ambiguous(std::string_view key)
{
    return std::find(ambiguous_names.begin(), ambiguous_names.end(), key) != ambiguous_names.end();
}

// The fields of a quoted field's line from start: its text without the
// quotes (a doubled quote is one), and where the field ends.
std::size_t quoted_field(std::string_view line, std::size_t start, char separator, std::string& text)
{
    // Whichever quote opens the field must close it, so an apostrophe inside double quotes is
    // plain text.
    const char quote = line[start];
    std::size_t i = start + 1;
    for (;;) {
        if (i >= line.size())
            fail("a quoted field is not closed on its line");
        if (line[i] == quote) {
            // The pair must be looked for before the closing quote is accepted: "a ""b""" gives a
            // "b", where the first inner quote would otherwise end the field.
            if (i + 1 < line.size() && line[i + 1] == quote) {
                text += quote;
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        text += line[i++];
    }
    // Blanks may follow the closing quote before the separator.
    while (i < line.size() && line[i] != separator && is_blank(line[i]))
        ++i;
    if (i < line.size() && line[i] != separator && !(separator == ' ' && is_blank(line[i])))
        fail("a quoted field goes on after its closing quote");
    // The index returned is the separator's or the line's length, never a position inside the
    // field; csv_fields relies on this when it steps over one character.
    return i;
}

bool is_separator(char c, char separator)
{
    return separator == ' ' ? is_blank(c) : c == separator;
}

// A sense written as a sign: +1 down the lineation as written, -1 up it.
std::optional<char> signed_sense(std::string_view text)
{
    // The sign is kept as the letter with the same meaning, N down and R up the lineation. Only
    // these exact spellings count; other text goes on to sense_of.
    if (text == "1" || text == "+1")
        return 'N';
    if (text == "-1")
        return 'R';
    return std::nullopt;
}

// The numbers and texts a row's fields hold, by column.
struct Row {
    // Indexed by the column's own value, so Column::ignored must stay the largest enumerator; a
    // column declared after it would write past the end.
    std::array<std::string, int(Column::ignored) + 1> fields{};
    std::string remark; // the kept columns' fields, a blank between them
    std::string site;
};

Row row_of(const std::vector<std::string>& fields, const CsvLayout& layout)
{
    const std::size_t columns = layout.columns.size();
    // Fields beyond the header are accepted while they are blank, so trailing separators do no
    // harm: under five names, 120;45;130;44;N;; gives seven fields and passes.
    for (std::size_t k = columns; k < fields.size(); ++k)
        if (!trimmed(fields[k]).empty())
            fail("the row holds " + std::to_string(fields.size()) + " fields; the header names " +
                 std::to_string(columns));
    Row row;
    for (std::size_t k = 0; k < columns; ++k) {
        const Column c = layout.columns[k];
        if (c == Column::ignored)
            continue;
        // A row may stop early where only remark or site columns are left over; a missing value
        // column fails with its own error kind.
        if (k >= fields.size()) {
            if (c == Column::kept || c == Column::site)
                continue;
            fail(std::string("the ") + column_value(c) + " is missing: the row holds " + std::to_string(fields.size()) +
                     " fields; the header names " + std::to_string(columns),
                 ErrorKind::missing_value);
        }
        const std::string_view field = trimmed(fields[k]);
        if (c == Column::site)
            row.site = field;
        // The site's text joins the remark too, in the order of the columns, so a site "A1" beside
        // a note "fresh" gives the remark "A1 fresh" and the site "A1".
        if (c == Column::kept || c == Column::site) {
            if (!field.empty())
                row.remark.append(row.remark.empty() ? "" : " ").append(field);
            continue;
        }
        // One slot for each column is enough because csv_layout refuses a header that names a
        // value column twice.
        std::string& text = row.fields[int(c)];
        text = field;
        // A spreadsheet that separates by semicolons writes decimal commas.
        if (layout.decimal_comma)
            std::replace(text.begin(), text.end(), ',', '.');
    }
    return row;
}

// The field of a column a row needs, or fail as missing.
std::string_view needed(const Row& row, Column c)
{
    // A field present but blank counts as missing, like one the row lacks. The view returned
    // points into row, which must outlive it.
    const std::string_view field = row.fields[int(c)];
    if (field.empty())
        missing(column_value(c));
    return field;
}

double number_in(const Row& row, Column c)
{
    return number(needed(row, c), column_value(c));
}

// Besides the letter, tells whether it was written as a sign. That mark ends in
// Datum::sense_signed, which spares the datum check_sense's warning near the strike.
struct Sense {
    char letter = 'N';
    bool signed_ = false;
};

Sense sense_in(const Row& row, const CsvLayout& layout)
{
    // Without a sense column the letter is the one --sense gave. csv_layout has made sure there is
    // one, except in a rake table, whose rows do not come here.
    if (!layout.has(Column::sense))
        return {layout.sense, false};
    const std::string_view text = needed(row, Column::sense);
    if (const std::optional<char> s = signed_sense(text))
        return {*s, true};
    return {sense_of(text), false};
}

// A row whose plane has a dip side (a column, or letters after the dip)
// or whose lineation is a pitch: the strike is either end, as the classic
// tables write it.
bool quadrant_row(const Row& row, const CsvLayout& layout)
{
    // A rake is measured from the right-hand rule's strike.
    if (layout.has(Column::rake))
        return false;
    if (layout.has(Column::pitch) || layout.has(Column::dip_side))
        return true;
    // With neither a pitch nor a dip side column, each row decides for itself: under a strike
    // column a dip of 61S makes the strike either end, while a plain 61 leaves it the right-hand
    // rule's. A table of dip directions stops at the first test, and its dip is not split here.
    return layout.has(Column::strike) && !number_and_letters(needed(row, Column::dip), "dip").second.empty();
}

Datum quadrant_datum(const Row& row, const CsvLayout& layout, double declination)
{
    QuadrantFields f;
    f.strike = needed(row, Column::strike);
    f.dip = needed(row, Column::dip);
    // Letters written with the dip win over the side column: for 61S the column is not read and
    // may be blank, while a plain 61 needs it filled.
    if (layout.has(Column::dip_side) && number_and_letters(f.dip, "dip").second.empty())
        f.side = needed(row, Column::dip_side);
    const Sense sense = sense_in(row, layout);
    Datum d;
    if (layout.has(Column::pitch)) {
        f.pitch = needed(row, Column::pitch);
        // The same rule as for the dip's side: the end column is read only when the pitch carries
        // no letters of its own.
        if (layout.has(Column::pitch_end) && number_and_letters(f.pitch, "pitch").second.empty())
            f.end = needed(row, Column::pitch_end);
        f.sense = sense.letter;
        d = strike_quadrant_pitch_datum(f, declination);
    } else {
        // The plane as the classic tables write it, the lineation by its
        // trend and plunge.
        const QuadrantPlane plane = quadrant_plane(f);
        const double trend = number_in(row, Column::trend);
        check_azimuth(trend, "slip azimuth");
        // The strike's ambiguity is settled by now, so the plane goes on as a dip direction, and
        // the row ends in the same builder as a dip direction table's.
        d = dipdir_datum(plane.dip_direction, plane.dip, trend, number_in(row, Column::plunge), sense.letter,
                         declination);
    }
    // Both builders are handed the letter alone, so the mark of a signed sense has to be added
    // after them.
    d.sense_signed = sense.signed_;
    return d;
}

} // namespace

// Written by hand beside column_names: a spelling added there must be added here as well, or the
// message about an ambiguous column will not offer it.
const char* const table_field_names =
    "dip_direction (dipdir, dip_dir, dd, dipdirection, dip_azimuth), strike (right-hand rule, or either end with a "
    "dip side; strike_rhr, rhr_strike), dip (dip_angle), dip_side (dip_quadrant, dip_card, dip_cardinal, "
    "dip_letter), trend (slip_azimuth, lineation_trend, slip_trend, lineation_azimuth), plunge (slip_plunge, "
    "lineation_plunge), rake, pitch (pitch_angle), pitch_from (pitch_end, pitch_card, pitch_cardinal, "
    "pitch_quadrant, pitch_letter), sense (slip_sense, sense_of_slip), site, and kept as the remark: station, "
    "locality, id, name, remark(s), comment(s), note(s), label, number, no, fault, sample";

// Goes through column_key, so "Dip Direction" is accepted as dip_direction; an ambiguous name such
// as azimuth is not.
bool is_table_field(std::string_view name)
{
    const std::string key = column_key(name);
    return key == "-" || known_column(key) != nullptr;
}

bool CsvLayout::has(Column c) const
{
    return std::find(columns.begin(), columns.end(), c) != columns.end();
}

char csv_separator(std::string_view line)
{
    // The separator the first row holds outside quotes decides.
    bool quoted = false;
    bool comma = false, tab = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        if (quoted)
            continue;
        // A semicolon settles it at once, even after commas, which are then decimal ones:
        // 120,5;45,0 separates into two fields, not three. A doubled quote flips the quoted state
        // twice and so changes nothing.
        if (c == ';')
            return ';';
        comma = comma || c == ',';
        tab = tab || c == '\t';
    }
    // A comma outranks a tab, and blanks are the choice when no other separator was seen.
    return comma ? ',' : tab ? '\t' : ' ';
}

std::vector<std::string> csv_fields(std::string_view line, char separator)
{
    std::vector<std::string> fields;
    std::size_t i = 0;
    // A blank line gives no field in this mode, whereas with any other separator it gives one
    // empty field.
    if (separator == ' ') {
        // Blanks separate: a run of them is one separator.
        while (i < line.size() && is_blank(line[i]))
            ++i;
        if (i == line.size())
            return fields;
    }
    for (;;) {
        std::size_t start = i;
        // Looks past leading blanks for an opening quote, but stops at the separator: in a tab
        // table the tab may be a blank itself, and skipping it would lose an empty field.
        while (start < line.size() && separator != ' ' && is_blank(line[start]) && line[start] != separator)
            ++start;
        std::string text;
        // A quote opens a quoted field only at its start; further in, as the apostrophe in St
        // John's, it is ordinary text.
        if (start < line.size() && (line[start] == '"' || line[start] == '\'')) {
            i = quoted_field(line, start, separator, text);
        } else {
            i = start;
            while (i < line.size() && !is_separator(line[i], separator))
                ++i;
            text = trimmed(line.substr(start, i - start));
        }
        fields.push_back(std::move(text));
        if (i >= line.size())
            return fields;
        // Steps over exactly one separator, so a,,b keeps its empty middle field and a,b, ends
        // with an empty third one. Only blanks are taken as a run, and a trailing run adds no
        // field.
        ++i;
        if (separator == ' ') {
            while (i < line.size() && is_blank(line[i]))
                ++i;
            if (i == line.size())
                return fields;
        }
    }
}

bool reads_as_header(const std::vector<std::string>& fields)
{
    // A data row holds numbers; a header row names its columns in words.
    for (const std::string& f : fields) {
        // One leading sign or point is looked past, so -45 and .5 count as numbers. A single field
        // that starts with a digit rules out a header, whatever words stand beside it.
        std::string_view t = trimmed(f);
        if (!t.empty() && (t.front() == '+' || t.front() == '-' || t.front() == '.'))
            t.remove_prefix(1);
        if (!t.empty() && t.front() >= '0' && t.front() <= '9')
            return false;
    }
    // A row of blank fields, or of none, also gets here and answers true.
    return true;
}

// Assigns each header field its column, then refuses a header that leaves the plane, the lineation
// or the sense undecided. csv_datum leans on these checks and does not repeat them for each row.
CsvLayout csv_layout(const std::vector<std::string>& header, const ReadOptions& options)
{
    CsvLayout layout;
    layout.sense = options.sense;
    const std::string site_key = options.site_column.empty() ? "" : column_key(options.site_column);
    std::string ignored;
    for (std::size_t k = 0; k < header.size(); ++k) {
        const std::string key = column_key(header[k]);
        Column c = Column::ignored;
        // The site option is tried before the known names, so it can claim a column such as
        // station; a column headed site is then kept for the remark instead of being a second
        // site.
        if (!site_key.empty() && key == site_key)
            c = Column::site;
        else if (const ColumnName* known = known_column(key))
            c = known->column == Column::site && !site_key.empty() ? Column::kept : known->column;
        else if (is_ambiguous(key))
            fail("the column \"" + printable(header[k]) +
                 "\" could hold more than one field; --columns names the columns (" + table_field_names + ")");
        else if (!key.empty())
            // Row names (an unnamed column, as R and pandas write them
            // first) are no datum's; another name Tarsel does not read is told.
            ignored.append(ignored.empty() ? "\"" : ", \"").append(printable(header[k])).append("\"");
        // Ignored columns are pushed as well: row_of pairs columns and fields by position, and a
        // gap would shift every later value.
        layout.columns.push_back(c);
    }
    if (!site_key.empty() && !layout.has(Column::site))
        fail("the site column \"" + printable(options.site_column) + "\" is none of the table's");
    if (!ignored.empty())
        layout.ignored = "the columns " + ignored + " are none Tarsel reads and are ignored";
    int counts[int(Column::ignored) + 1] = {};
    for (const Column c : layout.columns)
        ++counts[int(c)];
    const auto count = [&](Column c) { return counts[int(c)]; };
    // Only the columns declared before Column::kept are tested here, so a new value column belongs
    // among them. Kept and ignored columns may repeat.
    for (int c = 0; c < int(Column::kept); ++c)
        if (counts[c] > 1)
            fail(std::string("the header names the ") + column_value(Column(c)) + " twice");
    if (count(Column::site) > 1)
        fail("the header names the site twice");
    // Exactly one dip, and exactly one of dip direction and strike: a table with both is refused,
    // since the two could disagree.
    const bool plane = count(Column::dip) == 1 && count(Column::dip_direction) + count(Column::strike) == 1;
    // Trend and plunge together count as one lineation, so a rake beside them makes two and fails.
    // A trend alone also counts one; the comparison of the two counts below refuses it.
    const int lineations =
        count(Column::rake) + (count(Column::trend) + count(Column::plunge) > 0) + count(Column::pitch);
    const bool lineation = lineations == 1 && count(Column::trend) == count(Column::plunge) &&
                           count(Column::pitch_end) <= count(Column::pitch);
    if (!plane || !lineation)
        fail("the header must name the plane (dip_direction or strike, and dip) and either a rake, the lineation's "
             "trend and plunge, or a pitch");
    // The plane check leaves a table without a strike only a dip direction, which fixes the side
    // already and gives a pitch no strike end to start from.
    if ((count(Column::dip_side) > 0 || count(Column::pitch) > 0) && count(Column::strike) == 0)
        fail("a dip side or a pitch needs the strike column");
    if (count(Column::rake) > 0 && count(Column::dip_side) > 0)
        fail("a rake is measured from the right-hand-rule strike: the table needs no dip side");
    // The sense must come from exactly one place: the rake, a sense column or --sense. Here 0 in
    // layout.sense means that the option was not given.
    if (count(Column::rake) > 0) {
        if (count(Column::sense) > 0 || layout.sense != 0)
            fail("the rake holds the sense: the table needs no sense column and no --sense");
    } else if (count(Column::sense) > 0 && layout.sense != 0) {
        fail("the table has a sense column: --sense is for a table without one");
    } else if (count(Column::sense) == 0 && layout.sense == 0) {
        fail("the table has no sense column; --sense gives all its faults one");
    }
    return layout;
}

Datum csv_datum(const std::vector<std::string>& fields, const CsvLayout& layout, double declination)
{
    const Row row = row_of(fields, layout);
    Datum d;
    if (quadrant_row(row, layout)) {
        d = quadrant_datum(row, layout, declination);
    } else {
        // Past quadrant_row a strike is the right-hand rule's, with the dip direction 90 degrees
        // clockwise of it.
        const bool strike = layout.has(Column::strike);
        const double plane_azimuth = number_in(row, strike ? Column::strike : Column::dip_direction);
        check_azimuth(plane_azimuth, strike ? "strike" : "dip direction");
        const double dip = number_in(row, Column::dip);
        check_dip(dip);
        if (layout.has(Column::rake)) {
            // Not brought back into one turn: a dip direction of 45 hands rake_datum a strike of
            // -45.
            const double rhr_strike = strike ? plane_azimuth : plane_azimuth - 90.0;
            d = rake_datum(rhr_strike, dip, number_in(row, Column::rake), declination);
        } else {
            const double trend = number_in(row, Column::trend);
            check_azimuth(trend, "slip azimuth");
            // A strike of 300 gives 390, hence the return into one turn, to 30.
            const double dip_direction = strike ? geometry::azimuth_in_turn(plane_azimuth + 90.0) : plane_azimuth;
            const double plunge = number_in(row, Column::plunge);
            const Sense sense = sense_in(row, layout);
            // dipdir_datum checks the plunge itself, which is why only the azimuths and the dip
            // are checked above.
            d = dipdir_datum(dip_direction, dip, trend, plunge, sense.letter, declination);
            d.sense_signed = sense.signed_;
        }
    }
    // Set last, because the assignments to d above replace the whole datum and would wipe them.
    d.remark = remark_of(row.remark);
    d.site = row.site;
    return d;
}

} // namespace tarsel::notations
