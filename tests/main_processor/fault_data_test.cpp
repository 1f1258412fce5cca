/*
 * Checks the reading of fault-slip data, from memory and from a file, and the step that turns
 * angles and a sense into vectors. Most tests walk a table of cases; for text in memory read_text
 * turns a thrown Error into a value, while the tests of unreadable or oversized files catch it
 * themselves. The tests that write files share one folder name, made from the process number, and
 * remove the folder when done, so within a process they must run one after another.
 */
#include "fault_data.h"

#include "fatal_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tarsel {
namespace {

namespace fs = std::filesystem;

std::vector<std::int64_t> lines_of(const FaultSlipData& data)
{
    std::vector<std::int64_t> lines;
    for (const FaultSlipDatum& d : data)
        lines.push_back(d.line);
    return lines;
}

// Holds either data or an error. A failed read leaves data empty, so a size of 0 alone does not
// tell it from an empty file; tests look at error too.
struct ReadResult {
    FaultSlipData data;
    std::optional<Error> error;
};

ReadResult read_text(const std::string& text)
{
    ReadResult result;
    try {
        result.data = read_fault_slip_text(text);
    } catch (const Error& e) {
        result.error = e;
    }
    return result;
}

// A datum is five values wherever its lines break, and what follows the fifth on its line is
// dropped. Only the count is checked here; ValuesAsRead checks what the values become.
TEST(ReadFaultSlipText, AcceptedLayouts)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
    };
    // The exponent letter may be d as well as e, and a plunge of -10 (-1d1) is accepted, so
    // reading does not hold the angles to a range. The byte-order mark stands in a literal of its
    // own because the digits 120 right after \xBF would be taken as part of that hex escape.
    const Case cases[] = {
        {"empty file", "", 0},
        {"one per line", "120 60 210 30 N\n10 20 30 40 r\n", 2},
        {"no final line end", "120 60 210 30 N", 1},
        {"Windows line ends", "120 60 210 30 N\r\n10 20 30 40 r\r\n", 2},
        {"empty lines before a datum", "\n\n120 60 210 30 N\n", 1},
        {"datum over two lines", "120 60\n210 30 N\n", 1},
        {"sixth value ignored", "120 60 210 30 N 99\n", 1},
        {"remark after the sense", "120 60 210 30 Normal fault, site 4\n", 1},
        {"commas", "120,60, 210 ,30 ,N\n", 1},
        {"tabs", "120\t60\t210\t30\tN\n", 1},
        {"quoted and worded senses", "1 2 3 4 'R'\n1 2 3 4 reverse\n1 2 3 4 \"d\"\n1 2 3 4 Sinistral\n", 4},
        {"exponent forms", "3.0E1 6e1 .5 -1d1 N\n", 1},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "120 60 210 30 N\n",
         1},
    };
    for (const Case& c : cases) {
        const ReadResult r = read_text(c.text);
        EXPECT_FALSE(r.error) << c.name << ": " << (r.error ? r.error->what() : "");
        EXPECT_EQ(r.data.size(), c.count) << c.name;
    }
}

TEST(ReadFaultSlipText, ValuesAsRead)
{
    const ReadResult r = read_text("3.0E1, 6e1 .5 30. 'R'\n0.1 2 3 4 s extra\n");
    // An assertion that ends the test, since the lines below index both data.
    ASSERT_EQ(r.data.size(), 2u);
    // Exact comparison is right here: 30, 60 and 0.5 are all floats without rounding.
    EXPECT_EQ(r.data[0].dip_direction, 30.0f);
    EXPECT_EQ(r.data[0].dip, 60.0f);
    EXPECT_EQ(r.data[0].slip_azimuth, 0.5f);
    EXPECT_EQ(r.data[0].slip_plunge, 30.0f);
    EXPECT_EQ(r.data[0].sense, 'R');
    EXPECT_EQ(r.data[1].dip_direction, 0.1f); // the float nearest to the decimal
    EXPECT_EQ(r.data[1].sense, 's');
}

// Each datum's first line, where the reports of the answer point: empty
// lines before it are not its own, and a datum over two lines starts at
// the first.
TEST(ReadFaultSlipText, LineWhereEachDatumStarts)
{
    const FaultSlipData data = read_fault_slip_text("\n\n120 60 210 30 N\n10 20\n30 40 r\n\n 5 6 7 8 D\n");
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(lines_of(data), (std::vector<std::int64_t>{3, 4, 7}));
}

// The report gives the datum's ordinal; the error also carries the line of
// the file where the datum stands, which differs where empty lines come
// before it, and the first value that does not convert, with its name, for
// the command line's one line (nothing when the values run out).
TEST(ReadFaultSlipText, Defects)
{
    struct Case {
        const char* name;
        std::string text;
        const char* message;
        int number;
        std::int64_t line;
        // Also empty for a sense of a wrong letter. A sense missing between two commas is
        // different: it counts as a bad datum and has a reason.
        std::string reason;
    };
    // The loop below tells the two kinds of error apart by comparing c.message with sense as
    // pointers, so a case must use these variables and not spell the text out again.
    const char* const invalid = "Invalid data at line number";
    const char* const sense = "Invalid sense in the line number";
    // Begins with the quote that closes the value, so a case appends it directly to the value's
    // last character.
    const std::string too_large = "\" is not a number Tarsel can hold (larger than 3.4e38 in size)";
    const Case cases[] = {
        {"header line", "dipdir dip trend plunge sense\n120 60 210 30 N\n", invalid, 1, 1,
         "the dip direction \"dipdir\" is no number"},
        {"empty line after the last datum", "120 60 210 30 N\n10 20 30 40 R\n\n", invalid, 3, 3, ""},
        {"blank line after the last datum", "120 60 210 30 N\n  \n", invalid, 2, 2, ""},
        {"truncated last datum", "120 60 210 30 N\n10 20 30\n", invalid, 2, 2, ""},
        {"value that does not convert", "120 60 210 30 N\n10 2O 30 40 N\n", invalid, 2, 2,
         "the dip \"2O\" is no number"},
        {"null value", "120,,210,30,N\n", invalid, 1, 1, "the dip is missing (nothing between two commas)"},
        {"null sense", "120,60,210,30,,\n", invalid, 1, 1, "the sense is missing (nothing between two commas)"},
        {"overflowing value", "1e39 60 210 30 N\n", invalid, 1, 1, "the dip direction \"1e39" + too_large},
        {"1e308 in the slip plunge", "120 60 210 1e308 N\n", invalid, 1, 1, "the slip plunge \"1e308" + too_large},
        {"-1d308 in the slip azimuth", "120 60 -1d308 30 N\n", invalid, 1, 1, "the slip azimuth \"-1d308" + too_large},
        {"nan in the dip", "120 nan 210 30 N\n", invalid, 1, 1, "the dip \"nan\" is no number"},
        {"inf in the dip direction", "inf 60 210 30 N\n", invalid, 1, 1, "the dip direction \"inf\" is no number"},
        {"the first of two", "120 nan 210 inf N\n", invalid, 1, 1, "the dip \"nan\" is no number"},
        {"on a datum's second line", "120 60\n'x' 30 N\n", invalid, 1, 1, "the slip azimuth \"x\" is no number"},
        {"ESC and NUL in a value", std::string("120 6\x1b[2J") + '\0' + "0 210 30 N\n", invalid, 1, 1,
         "the dip \"6\\x1b[2J\\x000\" is no number"},
        {"bad sense on the third", "1 2 3 4 N\n1 2 3 4 D\n1 2 3 4 x\n", sense, 3, 3, ""},
        {"number in the sense", "1 2 3 4 5\n", sense, 1, 1, ""},
        {"after empty lines", "\n\n1 2 3 4 N\n\n1 2 3 4 x\n", sense, 2, 5, ""},
        // A lone CR ends a line, and is counted as one.
        {"after CR-ended empty lines", "\r\r1 2 3 4 N\r\r1 2 3 4 x\r", sense, 2, 5, ""},
        {"after mixed line ends", "1 2 3 4 N\r\n1 2 3 4 N\r\r\n1 2 3 x N\n", invalid, 3, 4,
         "the slip plunge \"x\" is no number"},
    };
    for (const Case& c : cases) {
        const ReadResult r = read_text(c.text);
        ASSERT_TRUE(r.error) << c.name;
        EXPECT_EQ(r.error->kind, c.message == sense ? ErrorKind::bad_sense : ErrorKind::bad_datum) << c.name;
        EXPECT_EQ(r.error->stage, "read_data_file") << c.name;
        EXPECT_EQ(r.error->message, c.message) << c.name;
        EXPECT_EQ(r.error->datum, c.number) << c.name;
        EXPECT_EQ(r.error->line, c.line) << c.name;
        EXPECT_EQ(r.error->reason, c.reason) << c.name;
    }
}

// Line ends of every kind, LF, CR LF, a lone CR (older Macintosh programs)
// and a mixture, give the same data, each datum's first line counted alike,
// from memory and from a file.
TEST(ReadDataFile, EveryLineEnd)
{
    // The process number keeps test processes that run at the same time out of each other's files.
    const fs::path folder = fs::temp_directory_path() / ("tarsel-data-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "data.fdt").string();
    const std::vector<std::string> lines = {"", "", "120 60 210 30 N", "10 20", "30 40 r", "", " 5 6 7 8 D remark"};
    // Gives line k the end ends[k % ends.size()], so a list of several ends is used in turn.
    const auto joined = [&](std::vector<std::string> ends) {
        std::string text;
        for (std::size_t k = 0; k < lines.size(); ++k)
            text += lines[k] + ends[k % ends.size()];
        return text;
    };
    const std::string reference = joined({"\n"});
    const FaultSlipData expected = read_fault_slip_text(reference);
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_EQ(lines_of(expected), (std::vector<std::int64_t>{3, 4, 7}));
    // The order within a mixture matters: with CR before LF in a list of two, the ends of the two
    // empty first lines would meet as one CR LF, and every later line number would drop by one.
    // The last text has CR ends but none after its final line; CR is as long as LF, so the
    // reference's size serves to cut it.
    for (const std::string& text : {joined({"\r"}), joined({"\r\n"}), joined({"\r", "\r\n", "\n"}),
                                    joined({"\n", "\r"}), joined({"\r"}).substr(0, reference.size() - 1)}) {
        SCOPED_TRACE(testing::PrintToString(text));
        // The temporary stream is closed at the end of this statement, so the whole text is in the
        // file before read_data_file opens it.
        std::ofstream(path, std::ios::binary) << text;
        const FaultSlipData from_memory = read_fault_slip_text(text);
        const FaultSlipData from_file = read_data_file(path);
        for (const FaultSlipData* data : {&from_memory, &from_file}) {
            ASSERT_EQ(data->size(), expected.size());
            for (std::size_t k = 0; k < expected.size(); ++k) {
                EXPECT_EQ((*data)[k].dip_direction, expected[k].dip_direction);
                EXPECT_EQ((*data)[k].dip, expected[k].dip);
                EXPECT_EQ((*data)[k].slip_azimuth, expected[k].slip_azimuth);
                EXPECT_EQ((*data)[k].slip_plunge, expected[k].slip_plunge);
                EXPECT_EQ((*data)[k].sense, expected[k].sense);
                EXPECT_EQ((*data)[k].line, expected[k].line);
            }
        }
    }
    fs::remove_all(folder);
}

TEST(ReadFaultSlipText, MoreThan32767DataAreRefused)
{
    std::string text;
    for (int i = 0; i < 32767; ++i)
        text += "120 60 210 30 N\n";
    // This also shows that the limit itself is accepted, since an error would have left the data
    // empty.
    EXPECT_EQ(read_text(text).data.size(), 32767u);
    text += "120 60 210 30 N\n";
    const ReadResult r = read_text(text);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->kind, ErrorKind::too_many_data);
    EXPECT_EQ(r.error->stage, "read_data_file");
    // Only the number is looked for; StopsAtTheFirstLimit compares the whole message for a file.
    EXPECT_NE(r.error->message.find("32767"), std::string::npos);
}

// What cannot be read as a data file: the report names the reader, and the
// system's reason (or the file's own fault) goes beside it.
TEST(ReadDataFile, FilesThatCannotBeRead)
{
    const fs::path folder = fs::temp_directory_path() / ("tarsel-data-" + std::to_string(::getpid()));
    // A folder left by an interrupted run could still hold the pipe, and mkfifo fails where the
    // name exists.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string fifo = (folder / "pipe.fdt").string();
    // Nothing ever writes to this pipe. An ordinary open for reading would wait for a writer and
    // hang the test, so the reader has to find out the file's type without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path, detail;
    };
    const Case cases[] = {
        {"/nonexistent/folder/data.fdt",
         "File /nonexistent/folder/data.fdt could not be opened: No such file or directory."},
        {fifo, "File " + fifo + " cannot be read: it is a FIFO, not a regular file."},
        {folder.string(), "File " + folder.string() + " cannot be read: it is a folder, not a regular file."},
    };
    for (const Case& c : cases) {
        try {
            read_data_file(c.path);
            // Without this a read that throws nothing would pass unnoticed, as the checks stand in
            // the handler.
            ADD_FAILURE() << c.path << ": no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind, ErrorKind::file_unreadable);
            EXPECT_EQ(e.stage, "read_data_file");
            EXPECT_EQ(e.message, "Data file not found");
            EXPECT_EQ(e.file, c.path);
            // No datum and no line, because the failure comes before any text is read.
            EXPECT_FALSE(e.datum);
            EXPECT_FALSE(e.line);
            EXPECT_EQ(e.detail, c.detail);
        }
    }
    fs::remove_all(folder);
}

// Reading is bounded: it stops at the first limit it meets, the datum beyond
// the 32767th or a line longer than any datum needs, without reading on.
TEST(ReadDataFile, StopsAtTheFirstLimit)
{
    const fs::path folder = fs::temp_directory_path() / ("tarsel-data-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "data.fdt").string();
    const std::string datum = "120 60 210 30 N\n";
    // Longer than the limit of 65536 characters, and made of digits so that only its length is at
    // fault.
    const std::string overlong(70000, '1');
    struct Case {
        std::string text, message;
        ErrorKind kind;
        std::optional<std::int64_t> line;
    };
    std::string many;
    // One datum more than the 32767 allowed.
    for (int i = 0; i < 32768; ++i)
        many += datum;
    const Case cases[] = {
        // The line after the limit is never read.
        {many + overlong + "\n", "More data than the limit of 32767 in the file", ErrorKind::too_many_data,
         std::nullopt},
        {datum + datum + overlong + " 60 210 30 N\n", "Line longer than 65536 characters at line number",
         ErrorKind::line_too_long, 3},
    };
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary) << c.text;
        try {
            read_data_file(path);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind, c.kind);
            EXPECT_EQ(e.stage, "read_data_file");
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(e.line, c.line);
            EXPECT_FALSE(e.datum);
        }
    }
    fs::remove_all(folder);
}

TEST(PrepareFaultSlipData, NormalsAndSenses)
{
    struct Case {
        const char* name;
        FaultSlipDatum datum;
        DirectionCosines normal, slip;
    };
    // Vectors are east, north, up. The normal points down and away from the dip direction: dip 45
    // towards 90 gives (-0.707, 0, -0.707). The slip is the lineation's direction or its opposite:
    // for a lineation to the north on that plane, N and S keep (0, 1, 0) while R and D turn it to
    // (0, -1, 0). Straight down the dip, D and S both give the downward direction. Small letters
    // count like capitals.
    const Case cases[] = {
        {"horizontal plane", {0, 0, 0, 0, 'N', {}, {}}, {0, 0, -1}, {0, 1, 0}},
        {"vertical plane dipping east", {90, 90, 0, 0, 'N', {}, {}}, {-1, 0, 0}, {0, 1, 0}},
        {"dextral, lineation north", {90, 45, 0, 0, 'D', {}, {}}, {-0.70710678f, 0, -0.70710678f}, {0, -1, 0}},
        {"sinistral, lineation north", {90, 45, 0, 0, 's', {}, {}}, {-0.70710678f, 0, -0.70710678f}, {0, 1, 0}},
        {"normal, lineation north", {90, 45, 0, 0, 'n', {}, {}}, {-0.70710678f, 0, -0.70710678f}, {0, 1, 0}},
        {"reverse, lineation north", {90, 45, 0, 0, 'R', {}, {}}, {-0.70710678f, 0, -0.70710678f}, {0, -1, 0}},
        {"dextral down the dip",
         {90, 45, 90, 45, 'd', {}, {}},
         {-0.70710678f, 0, -0.70710678f},
         {0.70710678f, 0, -0.70710678f}},
        {"sinistral down the dip",
         {90, 45, 90, 45, 'S', {}, {}},
         {-0.70710678f, 0, -0.70710678f},
         {0.70710678f, 0, -0.70710678f}},
    };
    for (const Case& c : cases) {
        // A vector of one datum, copied from the case; the call fills in its normal and slip in
        // place.
        FaultSlipData data{c.datum};
        prepare_fault_slip_data(data);
        const FaultSlipDatum& f = data[0];
        // A tolerance is needed because the sines and cosines are rounded: the cosine of 90
        // degrees, for one, need not come out as exactly 0.
        EXPECT_NEAR(f.normal.x, c.normal.x, 1e-6) << c.name;
        EXPECT_NEAR(f.normal.y, c.normal.y, 1e-6) << c.name;
        EXPECT_NEAR(f.normal.z, c.normal.z, 1e-6) << c.name;
        EXPECT_NEAR(f.slip.x, c.slip.x, 1e-6) << c.name;
        EXPECT_NEAR(f.slip.y, c.slip.y, 1e-6) << c.name;
        EXPECT_NEAR(f.slip.z, c.slip.z, 1e-6) << c.name;
    }
}

} // namespace
} // namespace tarsel
