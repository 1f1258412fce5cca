// A spreadsheet's sheet as rows of cell texts: the zip read from memory
// (minizip), its XML parts parsed by expat. Only what the cells show is
// read: the workbook's sheet names, the shared strings, the cell styles'
// number formats (to show dates as dates), the sheet's cells.
#include "notations/xlsx.h"

#include "common/error.h"
#include "notations/lexing.h"

#include <expat.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tarsel::notations {

namespace {

// A spreadsheet of fault data is a few hundred kilobytes; no part of one
// unpacks to more.
constexpr std::size_t max_file_size = std::size_t(64) << 20;
// The limit holds for each part's unpacked size, whatever the archive's own size. It also keeps
// the length within the int that parse_xml hands to expat.
constexpr std::size_t max_part_size = std::size_t(64) << 20;
// The last column a spreadsheet has (XFD).
constexpr std::size_t max_columns = 16384;

[[noreturn]] void not_a_spreadsheet(const std::string& why)
{
    fail("the file is no spreadsheet Tarsel reads: " + why);
}

// The zip's bytes, read through minizip's file functions.
struct MemoryZip {
    // A view only: the caller's buffer must outlive the Zip that reads it.
    std::string_view bytes;
    // The read position, counted from the start of the bytes; seek_memory refuses to move it past
    // their end.
    std::uint64_t at = 0;
};

// The opaque pointer given to unzOpen2_64 is the MemoryZip itself, and it is handed back as the
// stream. The path is ignored, and every stream opened this way shares one position.
voidpf ZCALLBACK open_memory(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong ZCALLBACK read_memory(voidpf, voidpf stream, void* buffer, uLong size)
{
    MemoryZip& zip = *static_cast<MemoryZip*>(stream);
    // At the end of the bytes nothing is left and the read returns 0; near the end it returns
    // fewer bytes than asked for.
    const std::uint64_t left = zip.at < zip.bytes.size() ? zip.bytes.size() - zip.at : 0;
    const uLong got = uLong(std::min<std::uint64_t>(left, size));
    if (got > 0)
        std::memcpy(buffer, zip.bytes.data() + zip.at, got);
    zip.at += got;
    return got;
}

// The archive is only read, so a write reports that no byte was written.
uLong ZCALLBACK write_memory(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK tell_memory(voidpf, voidpf stream)
{
    return static_cast<MemoryZip*>(stream)->at;
}

// Any origin other than the current position or the end counts from the start. The offset is
// unsigned, so from the end only an offset of 0 succeeds.
long ZCALLBACK seek_memory(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    MemoryZip& zip = *static_cast<MemoryZip*>(stream);
    std::uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = zip.at;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = zip.bytes.size();
    // Compared by subtraction, as base + offset could overflow. With 100 bytes, base 90 and offset
    // 20, 90 is more than 100 - 20 and the seek fails, leaving the position as it was.
    if (offset > zip.bytes.size() || base > zip.bytes.size() - offset)
        return -1;
    zip.at = base + offset;
    return 0;
}

// Nothing to release: the bytes belong to the caller and the MemoryZip to its Zip.
int ZCALLBACK close_memory(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK error_memory(voidpf, voidpf)
{
    return 0;
}

// Owns the minizip handle and the memory stream under it. It cannot be copied, because minizip
// keeps a pointer to memory_ and the handle must be closed once. One part is open at a time, and
// part() closes it again before it returns.
class Zip {
public:
    explicit Zip(std::string_view bytes) : memory_{bytes, 0}
    {
        zlib_filefunc64_def functions{open_memory, read_memory,  write_memory, tell_memory,
                                      seek_memory, close_memory, error_memory, &memory_};
        zip_ = unzOpen2_64("", &functions);
        if (!zip_)
            not_a_spreadsheet("it is not a zip archive");
    }
    ~Zip() { unzClose(zip_); }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    // The part's bytes; nothing when the archive has no such part.
    std::optional<std::string> part(const std::string& name)
    {
        // The last argument asks for a case-sensitive match of the name.
        if (unzLocateFile(zip_, name.c_str(), 1) != UNZ_OK)
            return std::nullopt;
        if (unzOpenCurrentFile(zip_) != UNZ_OK)
            not_a_spreadsheet("its part " + printable(name) + " cannot be unpacked");
        std::string text;
        char piece[16384];
        int got = 0;
        // A positive count is a piece of the part, 0 its end and a negative value an error, which
        // is checked after the part has been closed.
        while ((got = unzReadCurrentFile(zip_, piece, sizeof piece)) > 0) {
            // Tested before the piece is appended, so the text never grows past the limit, however
            // small the packed data is.
            if (text.size() + std::size_t(got) > max_part_size) {
                unzCloseCurrentFile(zip_);
                not_a_spreadsheet("its part " + printable(name) + " unpacks to more than 64 MiB");
            }
            text.append(piece, std::size_t(got));
        }
        // Closing a part that was read to its end is also where minizip reports a wrong checksum,
        // so its result counts as much as that of the reads.
        const int closed = unzCloseCurrentFile(zip_);
        if (got < 0 || closed != UNZ_OK)
            not_a_spreadsheet("its part " + printable(name) + " is damaged");
        return text;
    }

private:
    MemoryZip memory_;
    unzFile zip_ = nullptr;
};

// The name without its namespace prefix (x:row is row).
std::string_view local_name(const XML_Char* name)
{
    const std::string_view n(name);
    const std::size_t colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Expat gives attributes as name, value, name, value and a closing null. Names are compared
// without their prefix, so "id" finds r:id. The returned text belongs to expat and lasts only for
// the handler's call; null means there is no such attribute.
const XML_Char* attribute(const XML_Char** attributes, std::string_view name)
{
    for (const XML_Char** a = attributes; *a; a += 2)
        if (local_name(a[0]) == name)
            return a[1];
    return nullptr;
}

// An XML part parsed by a handler with start, end and text members.
template <class Handler>
void parse_xml(const std::string& text, const std::string& part, Handler& handler)
{
    // The unique_ptr frees the parser on each way out, also when a handler's failure is rethrown
    // below.
    const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
    if (!parser)
        throw std::bad_alloc();
    // The callbacks below capture nothing, as expat takes plain function pointers; they reach the
    // handler through this pointer.
    XML_SetUserData(parser.get(), &handler);
    // A handler's exception cannot cross expat's C frames: it is kept,
    // the parser stopped, and it is thrown once the parser has returned.
    XML_SetElementHandler(
        parser.get(),
        [](void* h, const XML_Char* name, const XML_Char** attributes) {
            Handler& handler = *static_cast<Handler*>(h);
            try {
                handler.start(local_name(name), attributes);
            } catch (...) {
                handler.stop_with(std::current_exception());
            }
        },
        [](void* h, const XML_Char* name) {
            Handler& handler = *static_cast<Handler*>(h);
            try {
                handler.end(local_name(name));
            } catch (...) {
                handler.stop_with(std::current_exception());
            }
        });
    // Expat may deliver one run of text in several calls, which is why the handlers append to
    // their strings and do not assign.
    XML_SetCharacterDataHandler(parser.get(), [](void* h, const XML_Char* s, int length) {
        Handler& handler = *static_cast<Handler*>(h);
        try {
            handler.text(std::string_view(s, std::size_t(length)));
        } catch (...) {
            handler.stop_with(std::current_exception());
        }
    });
    // Must be set before XML_Parse, since stop_with uses it from within the callbacks.
    handler.parser = parser.get();
    // The whole part goes in with one call, so the last argument marks it as final and an element
    // left open is an error.
    const XML_Status status = XML_Parse(parser.get(), text.data(), int(text.size()), 1);
    // Looked at before the status: a parser stopped by stop_with also returns an error, which
    // would otherwise be reported as malformed XML in place of the real failure.
    if (handler.failure)
        std::rethrow_exception(handler.failure);
    if (status != XML_STATUS_OK)
        not_a_spreadsheet("its part " + printable(part) + " is no well-formed XML (" +
                          XML_ErrorString(XML_GetErrorCode(parser.get())) + " at line " +
                          std::to_string(XML_GetCurrentLineNumber(parser.get())) + ")");
}

// What every handler shares: the parser, to stop it, and the failure that
// stopped it.
struct HandlerBase {
    XML_Parser parser = nullptr;
    std::exception_ptr failure;

    // Called from inside a callback with the exception just caught. XML_FALSE makes the stop
    // final, not a pause that could be resumed.
    void stop_with(std::exception_ptr e)
    {
        failure = e;
        XML_StopParser(parser, XML_FALSE);
    }
};

// A relationships part: each Id's target.
struct Relationships : HandlerBase {
    // Keyed by Id; when an Id is repeated, the last target wins.
    std::map<std::string, std::string> targets;
    // The target of the relationship whose type ends in /officeDocument, from which sheet_rows
    // finds the workbook; empty when there is none.
    std::string office_document;

    void start(std::string_view name, const XML_Char** attributes)
    {
        if (name != "Relationship")
            return;
        const XML_Char* id = attribute(attributes, "Id");
        const XML_Char* target = attribute(attributes, "Target");
        const XML_Char* type = attribute(attributes, "Type");
        if (id && target)
            targets[id] = target;
        // Only the end of the type is compared, so the namespace before it does not matter.
        if (target && type && std::string_view(type).ends_with("/officeDocument"))
            office_document = target;
    }
    void end(std::string_view) {}
    void text(std::string_view) {}
};

// The workbook: its sheets' names and relationship ids, in tab order, and
// its date system.
struct Workbook : HandlerBase {
    struct Sheet {
        std::string name, id;
    };
    // A sheet that lacks its name or its id is left out. The id is a key into the targets of the
    // workbook's relationships.
    std::vector<Sheet> sheets;
    bool date_1904 = false;

    void start(std::string_view name, const XML_Char** attributes)
    {
        if (name == "sheet") {
            const XML_Char* sheet_name = attribute(attributes, "name");
            const XML_Char* id = attribute(attributes, "id");
            if (sheet_name && id)
                sheets.push_back({sheet_name, id});
        } else if (name == "workbookPr") {
            const XML_Char* d = attribute(attributes, "date1904");
            // Without the attribute the workbook keeps the 1900 system.
            date_1904 = d && (std::string_view(d) == "1" || std::string_view(d) == "true");
        }
    }
    void end(std::string_view) {}
    void text(std::string_view) {}
};

// The shared strings: each string's text runs, without their phonetic
// readings.
struct SharedStrings : HandlerBase {
    // Cells name a string by its position here, so each si adds an entry, even one that stays
    // empty.
    std::vector<std::string> strings;
    bool in_string = false, in_text = false;
    // A depth, not a flag; text is taken only while it is 0.
    int phonetic = 0;

    void start(std::string_view name, const XML_Char**)
    {
        if (name == "si") {
            strings.emplace_back();
            in_string = true;
        } else if (name == "rPh") {
            ++phonetic;
        } else if (name == "t") {
            // Each t inside an si adds to the same entry, so a string split into formatted runs
            // comes out whole.
            in_text = in_string && phonetic == 0;
        }
    }
    void end(std::string_view name)
    {
        if (name == "si")
            in_string = false;
        else if (name == "rPh")
            --phonetic;
        else if (name == "t")
            in_text = false;
    }
    void text(std::string_view s)
    {
        if (in_text)
            strings.back().append(s);
    }
};

enum class Shown { number, date, time, date_time };

// A number format's code as it shows a number: a date where it writes
// days, months or years, a time where it writes hours or seconds.
Shown shown_by_code(std::string_view code)
{
    bool date = false, time = false, quoted = false, bracket = false;
    for (std::size_t k = 0; k < code.size(); ++k) {
        // Setting this bit makes an ASCII letter lower case, so YYYY and yyyy are read alike.
        const char c = char(code[k] | 0x20);
        // Quoted text, a character after a backslash and anything in brackets are no date codes:
        // the d of [Red] must not make a number a date.
        if (code[k] == '"')
            quoted = !quoted;
        else if (code[k] == '\\')
            ++k;
        else if (code[k] == '[')
            bracket = true;
        else if (code[k] == ']')
            bracket = false;
        else if (!quoted && !bracket) {
            // An m decides nothing, as it writes months and minutes alike: yyyy-mm-dd is a date by
            // its y and d, hh:mm a time by its h.
            date = date || c == 'y' || c == 'd';
            time = time || c == 'h' || c == 's';
        }
    }
    return date && time ? Shown::date_time : date ? Shown::date : time ? Shown::time : Shown::number;
}

// The built-in number formats that show dates and times.
Shown shown_by_id(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return Shown::date;
    if (id == 22)
        return Shown::date_time;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47) || id == 32 || id == 33)
        return Shown::time;
    // Also reached with the -1 that whole_number gives for a missing id.
    return Shown::number;
}

// A number of digits only. Null, a sign, any other character or too large a value gives -1, while
// empty text gives 0.
int whole_number(const XML_Char* text)
{
    if (!text)
        return -1;
    int n = 0;
    for (const char* c = text; *c; ++c) {
        // The bound is tested before the multiplication: n is then at most 100000000, and ten
        // times that plus 9 still fits an int.
        if (*c < '0' || *c > '9' || n > 100000000)
            return -1;
        n = n * 10 + (*c - '0');
    }
    return n;
}

// The styles: how each cell style shows a number.
struct Styles : HandlerBase {
    // Filled before the cell styles are read, because a styles part lists its number formats ahead
    // of cellXfs; the lookup in start relies on that order.
    std::map<int, Shown> formats; // the custom number formats
    std::vector<Shown> cell_styles;
    // The xf elements of other lists, such as cellStyleXfs, must not be counted, since a cell's
    // style is an index into cellXfs alone.
    bool in_cell_styles = false;

    void start(std::string_view name, const XML_Char** attributes)
    {
        if (name == "numFmt") {
            const XML_Char* code = attribute(attributes, "formatCode");
            formats[whole_number(attribute(attributes, "numFmtId"))] = shown_by_code(code ? code : "");
        } else if (name == "cellXfs") {
            in_cell_styles = true;
        } else if (name == "xf" && in_cell_styles) {
            const int id = whole_number(attribute(attributes, "numFmtId"));
            const auto custom = formats.find(id);
            // A custom format takes precedence over the built-in meaning of the same id.
            cell_styles.push_back(custom != formats.end() ? custom->second : shown_by_id(id));
        }
    }
    void end(std::string_view name)
    {
        if (name == "cellXfs")
            in_cell_styles = false;
    }
    void text(std::string_view) {}
};

std::string two_digits(long n)
{
    char t[24];
    std::snprintf(t, sizeof t, "%02ld", n);
    return t;
}

// A serial date as its calendar day, YYYY-MM-DD, and the time of day.
std::string date_text(double serial, bool date_1904, Shown shown)
{
    // Written as a negated range so that a NaN is turned away too, before it could be cast to
    // long. In the 1900 system the last day let through, 2958465, is 9999-12-31.
    if (!(serial >= 0.0 && serial < 2958466.0))
        return "#date?";
    double whole = std::floor(serial);
    long seconds = std::lround((serial - whole) * 86400.0);
    // Rounding to whole seconds can reach the end of the day: a fraction of 0.999999 is 86399.91
    // seconds, rounds to 86400 and becomes 00:00:00 of the next day.
    if (seconds == 86400) {
        seconds = 0;
        whole += 1.0;
    }
    std::string text;
    if (shown != Shown::time) {
        // Days from 1970-01-01; the 1900 system counts a 29 February 1900
        // that never was, so its days from 1 March 1900 are one fewer.
        long days = long(whole) + (date_1904 ? -24107 : -25569);
        // Serial 1 gives 1 - 25569 + 1 = -25567, which is 1900-01-01. Serial 60, the day that
        // never was, comes out as 1900-03-01, just as 61 does.
        if (!date_1904 && whole < 61.0)
            days += 1;
        // The civil date of a day count (Howard Hinnant's algorithm).
        days += 719468;
        // Years here start on 1 March, which puts a leap day last. Serial 45292 has become 739191:
        // era 5, day 8706 of that era, year 23 of it, day 306 of the year, month index 10, so day
        // 1 of month 1.
        const long era = (days >= 0 ? days : days - 146096) / 146097;
        const long doe = days - era * 146097;
        const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const long mp = (5 * doy + 2) / 153;
        const long d = doy - (153 * mp + 2) / 5 + 1;
        const long m = mp < 10 ? mp + 3 : mp - 9;
        // January and February close a year that began in March, so they belong to the next
        // calendar year: 23 + 5 * 400 + 1 = 2024 in the example.
        const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
        text = std::to_string(y) + "-" + two_digits(m) + "-" + two_digits(d);
    }
    if (shown != Shown::date) {
        if (!text.empty())
            text += " ";
        text += two_digits(seconds / 3600) + ":" + two_digits(seconds / 60 % 60) + ":" + two_digits(seconds % 60);
    }
    return text;
}

// A number as a spreadsheet shows it in its general format: no binary
// fraction's last digits (0.30000000000000004 is 0.3).
std::string number_text(std::string_view v)
{
    const std::string text(trimmed(v));
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // Text that is not wholly a finite number in range is given back trimmed but otherwise as it
    // stands, so no cell content is lost.
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value))
        return text;
    char shown[40];
    std::snprintf(shown, sizeof shown, "%.15g", value);
    return shown;
}

// The column of a cell reference (B7 is 1), or nothing.
std::optional<std::size_t> column_of(std::string_view reference)
{
    // Letters count in base 26 with A as 1, not 0: AA is 1 * 26 + 1 = 27, so column 26 counted
    // from 0. The digits after the letters are not looked at; the row comes from the row element.
    std::size_t column = 0, k = 0;
    while (k < reference.size() && upper(reference[k]) >= 'A' && upper(reference[k]) <= 'Z') {
        column = column * 26 + std::size_t(upper(reference[k]) - 'A' + 1);
        // Checked at each letter, so a long run of letters cannot overflow. XFD is exactly 16384
        // and passes.
        if (column > max_columns)
            return std::nullopt;
        ++k;
    }
    if (k == 0)
        return std::nullopt;
    return column - 1;
}

// A worksheet's cells, a row at a time to each_row.
struct Worksheet : HandlerBase {
    // The pointers are borrowed: sheet_rows sets them before parsing, and what they point to must
    // outlive the parse.
    const std::vector<std::string>* strings = nullptr;
    const Styles* styles = nullptr;
    bool date_1904 = false;
    const std::function<void(const SheetRow&)>* each_row = nullptr;

    // One row reused for the whole sheet: each_row sees it by reference, and the next row
    // overwrites it.
    SheetRow row;
    bool in_row = false;
    std::int64_t last_row = 0;
    std::size_t column = 0; // of the next cell without a reference
    // The cell being read.
    std::string type, value, inline_text;
    int style = 0;
    std::size_t cell_column = 0;
    bool in_value = false, in_inline = false, in_text = false, in_cell = false;
    int phonetic = 0;

    // Elements count only in their place: c in a row, v and is in a cell. A formula's own text in
    // f sets no flag and is therefore dropped.
    void start(std::string_view name, const XML_Char** attributes)
    {
        if (name == "row")
            start_row(attributes);
        else if (name == "c" && in_row)
            start_cell(attributes);
        else if (name == "v" && in_cell)
            in_value = true;
        else if (name == "is" && in_cell)
            in_inline = true;
        else if (name == "rPh")
            ++phonetic;
        else if (name == "t" && in_inline)
            in_text = phonetic == 0;
    }
    void end(std::string_view name)
    {
        if (name == "row" && in_row) {
            in_row = false;
            // A row in which no cell shows anything is not passed on; the line numbers of the rows
            // around it reveal the gap.
            if (!row.cells.empty())
                (*each_row)(row);
        } else if (name == "c" && in_cell) {
            end_cell();
        } else if (name == "v") {
            in_value = false;
        } else if (name == "is") {
            in_inline = false;
        } else if (name == "rPh") {
            --phonetic;
        } else if (name == "t") {
            in_text = false;
        }
    }
    void text(std::string_view s)
    {
        if (in_value)
            value.append(s);
        else if (in_text)
            inline_text.append(s);
    }

    void start_row(const XML_Char** attributes)
    {
        const int r = whole_number(attribute(attributes, "r"));
        // A row without a usable number follows the last one. Numbers must rise strictly, so a
        // repeated or earlier row is an error, as is one beyond 1048576, the last row a sheet can
        // have.
        const std::int64_t line = r > 0 ? r : last_row + 1;
        if (line <= last_row || line > 1048576)
            not_a_spreadsheet("its sheet's row " + std::to_string(line) + " is out of order");
        last_row = line;
        row.line = line;
        row.cells.clear();
        column = 0;
        in_row = true;
    }
    void start_cell(const XML_Char** attributes)
    {
        const XML_Char* reference = attribute(attributes, "r");
        std::optional<std::size_t> c = reference ? column_of(reference) : std::optional<std::size_t>(column);
        // The cells already stored end at the last one that showed something, so a cell at or
        // before it is refused: after a filled C2 there are 3, and B2, column 1, is out of place.
        if (!c || *c >= max_columns || *c < row.cells.size())
            not_a_spreadsheet("the cell " + printable(reference ? reference : "") + " of row " +
                              std::to_string(row.line) + " is out of place");
        cell_column = *c;
        column = *c + 1;
        const XML_Char* t = attribute(attributes, "t");
        // A cell without a type holds a number.
        type = t ? t : "n";
        // A missing or malformed style comes back as -1 and is taken as 0, the first cell style.
        style = std::max(0, whole_number(attribute(attributes, "s")));
        value.clear();
        inline_text.clear();
        in_cell = true;
    }
    void end_cell()
    {
        in_cell = false;
        const std::string shown = cell_text();
        if (shown.empty())
            return;
        // The check in start_cell means this only grows the row, filling skipped columns with
        // empty cells: D after B goes from 2 cells to 4 and leaves C empty. Trailing empty cells
        // are never stored.
        row.cells.resize(cell_column + 1);
        row.cells[cell_column] = shown;
    }
    // The cell's text as its type tells it, built once the cell has ended, because value and
    // inline_text may arrive in pieces.
    std::string cell_text() const
    {
        if (type == "s") {
            // For this type the value is not the text but a position in the shared strings, which
            // must have been read before the sheet.
            const int k = whole_number(value.c_str());
            if (k < 0 || std::size_t(k) >= strings->size())
                not_a_spreadsheet("a cell of row " + std::to_string(row.line) + " names no shared string");
            return (*strings)[std::size_t(k)];
        }
        if (type == "inlineStr")
            return inline_text;
        // A value other than 1 or 0 is passed on unchanged.
        if (type == "b")
            return value == "1" ? "TRUE" : value == "0" ? "FALSE" : value;
        if (type != "n" || value.empty())
            return value; // str (a formula's text), e (an error such as #N/A), d (an ISO date)
        // A style beyond the list, or a workbook without styles, shows a plain number.
        const Shown shown =
            std::size_t(style) < styles->cell_styles.size() ? styles->cell_styles[std::size_t(style)] : Shown::number;
        if (shown == Shown::number)
            return number_text(value);
        const std::string number = number_text(value);
        char* end = nullptr;
        const double serial = std::strtod(number.c_str(), &end);
        // number_text hands back what it cannot read as a number; such text is kept and not forced
        // into a date.
        if (end != number.c_str() + number.size())
            return number;
        return date_text(serial, date_1904, shown);
    }
};

// A target of a relationship in the part at from (xl/workbook.xml): from
// the archive's root when it starts with /, else from from's folder.
std::string part_name(const std::string& from, const std::string& target)
{
    // Zip names have no leading slash, so it is dropped. Otherwise worksheets/sheet1.xml seen from
    // xl/workbook.xml becomes xl/worksheets/sheet1.xml.
    if (!target.empty() && target.front() == '/')
        return target.substr(1);
    const std::size_t slash = from.rfind('/');
    std::string folder = slash == std::string::npos ? "" : from.substr(0, slash + 1);
    std::string_view rest = target;
    while (rest.starts_with("../")) {
        rest.remove_prefix(3);
        // The search starts before the folder's closing slash: a/b/ goes up to a/, and xl/ to the
        // root. Further ../ steps stay at the root.
        const std::size_t up = folder.empty() ? std::string::npos : folder.rfind('/', folder.size() - 2);
        folder = up == std::string::npos ? "" : folder.substr(0, up + 1);
    }
    return folder + std::string(rest);
}

// The part xl/workbook.xml has its relationships in xl/_rels/workbook.xml.rels; a part at the root
// has them in _rels/.
std::string relationships_of(const std::string& part)
{
    const std::size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    return folder + "_rels/" + part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
}

// A missing part that is not required leaves the handler with its defaults, which the caller must
// be able to tell from what a parsed part gives.
template <class Handler>
void parse_part(Zip& zip, const std::string& name, Handler& handler, bool required)
{
    const std::optional<std::string> text = zip.part(name);
    if (!text) {
        if (required)
            not_a_spreadsheet("it has no part " + printable(name));
        return;
    }
    parse_xml(*text, name, handler);
}

} // namespace

// Reads the whole file into memory, for sheet_rows to take as bytes. Each failure it reports
// itself carries the stage and the path.
std::string spreadsheet_bytes(const std::string& path)
{
    const auto unreadable = [&](const std::string& sentence) {
        Error error(sentence, ErrorKind::file_unreadable);
        error.stage = "read_notation";
        error.file = path;
        return error;
    };
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the process's own. Neither kind of file passes the check for a
    // regular file below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw unreadable("File " + path + " could not be opened: " + std::strerror(errno) + ".");
    // Closes the descriptor on every way out, the throws below included.
    const std::unique_ptr<int, void (*)(int*)> closed(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    struct stat status;
    // Asked of the open descriptor, not of the path, so the answer concerns the very file that is
    // then read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        throw unreadable("File " + path + " cannot be read: it is not a regular file.");
    if (std::uint64_t(status.st_size) > max_file_size)
        throw unreadable("File " + path + " cannot be read: a spreadsheet of more than 64 MiB is none of fault data.");
    std::string bytes(std::size_t(status.st_size), '\0');
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + at, bytes.size() - at, off_t(at));
        // A signal interrupted the read before any byte came; the same range is asked for again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw unreadable("File " + path + " could not be read: " + std::strerror(errno) + ".");
        // The file became shorter after its size was taken; the resize below cuts off the zeros
        // left unfilled.
        if (got == 0)
            break;
        at += std::size_t(got);
    }
    bytes.resize(at);
    return bytes;
}

// Follows the archive's links: package to workbook, workbook to its relationships, these to the
// strings, styles and chosen sheet. Rows go to each_row while the sheet is being parsed, so a
// fault further down throws after earlier rows were delivered. An exception from each_row stops
// the parse and reaches the caller.
void sheet_rows(std::string_view bytes, std::string_view sheet, const std::function<void(const SheetRow&)>& each_row)
{
    Zip zip(bytes);
    Relationships package;
    // Not required: without it the workbook is looked for under its usual name.
    parse_part(zip, "_rels/.rels", package, false);
    const std::string workbook_part =
        package.office_document.empty() ? "xl/workbook.xml" : part_name("", package.office_document);
    Workbook workbook;
    parse_part(zip, workbook_part, workbook, true);
    if (workbook.sheets.empty())
        not_a_spreadsheet("its workbook names no sheet");
    // An empty name chooses the first sheet in tab order; any other must match exactly, case
    // included.
    const auto chosen = sheet.empty() ? workbook.sheets.begin()
                                      : std::find_if(workbook.sheets.begin(), workbook.sheets.end(),
                                                     [&](const Workbook::Sheet& s) { return s.name == sheet; });
    if (chosen == workbook.sheets.end()) {
        std::string names;
        for (const Workbook::Sheet& s : workbook.sheets)
            names.append(names.empty() ? "" : ", ").append(s.name);
        fail("the spreadsheet has no sheet \"" + printable(sheet) + "\"; its sheets are " + printable(names));
    }
    Relationships links;
    parse_part(zip, relationships_of(workbook_part), links, true);
    const auto target = links.targets.find(chosen->id);
    if (target == links.targets.end())
        not_a_spreadsheet("its sheet " + printable(chosen->name) + " has no part");
    SharedStrings strings;
    Styles styles;
    // Strings and styles must be complete before the sheet, as each cell is turned into text when
    // it ends. The map runs in order of Ids, so the sheet itself waits until after the loop.
    for (const auto& [id, to] : links.targets) {
        const std::string name = part_name(workbook_part, to);
        if (name.ends_with("sharedStrings.xml"))
            parse_part(zip, name, strings, true);
        else if (name.ends_with("styles.xml"))
            parse_part(zip, name, styles, true);
    }
    Worksheet worksheet;
    worksheet.strings = &strings.strings;
    worksheet.styles = &styles;
    worksheet.date_1904 = workbook.date_1904;
    worksheet.each_row = &each_row;
    parse_part(zip, part_name(workbook_part, target->second), worksheet, true);
}

} // namespace tarsel::notations
