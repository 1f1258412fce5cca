/*
 * Checks how text is cut into lines, from a file and from memory, and which errors come back when
 * a file cannot be read. The fixture gives each test an empty folder and one path in it. Tests of
 * good input write exact bytes there and collect the result through lines(); tests of refusals
 * open a TextFile themselves and compare the Error it throws.
 */
#include "common/text_file.h"

#include "common/error.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarsel {
namespace {

namespace fs = std::filesystem;

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time apart. Tests within one
        // process share the name, so the folder is cleared before each.
        folder = fs::temp_directory_path() / ("tarsel-text-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "data.txt").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    // Binary mode keeps every CR and LF as given. The stream is a temporary, closed at the end of
    // the statement, so the bytes are in the file before it is read.
    void write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }

    std::vector<std::string> lines(LineEnds ends, bool skip_mark = false) const
    {
        TextFile file(path, ends, skip_mark);
        std::vector<std::string> all;
        // The loop ends when no line is left, not at an empty line, which still counts as one.
        while (const auto line = file.next_line())
            all.emplace_back(*line);
        EXPECT_TRUE(file.at_end());
        return all;
    }

    fs::path folder;
    std::string path;
};

using Lines = std::vector<std::string>;

TEST_F(TextFileTest, LineEnds)
{
    // With lf, a CR is dropped just before an LF or at the end of the text and is kept elsewhere,
    // so "a\rb\r" is the single line "a\rb". With cr_or_lf, a CR ends a line by itself but CR LF
    // is one end, so "a\r\r\n" gives "a" and "". A final line end starts no further line.
    struct Case {
        std::string text;
        Lines lf, cr_or_lf;
    };
    const Case cases[] = {
        {"", {}, {}},
        {"a", {"a"}, {"a"}},
        {"a\n", {"a"}, {"a"}},
        {"a\nb", {"a", "b"}, {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
        {"a\rb\r", {"a\rb"}, {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b"}, {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}, {"a", ""}},
        {"\n", {""}, {""}},
        {"a\r", {"a"}, {"a"}},
        {"a\rb\r\nc\nd", {"a\rb", "c", "d"}, {"a", "b", "c", "d"}},
        {"\r\r", {"\r"}, {"", ""}},
        {"a\r\r\n", {"a\r"}, {"a", ""}},
        {"\xEF\xBB\xBF"
         "a\rb",
         {"a\rb"},
         {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        write(c.text);
        EXPECT_EQ(lines(LineEnds::lf, true), c.lf);
        EXPECT_EQ(lines(LineEnds::cr_or_lf, true), c.cr_or_lf);
        // The same text in memory gives the same lines, numbered alike.
        for (const LineEnds ends : {LineEnds::lf, LineEnds::cr_or_lf}) {
            TextLines text(c.text, ends);
            Lines all;
            while (const auto line = text.next_line()) {
                all.emplace_back(*line);
                // Numbers start at 1 and belong to the line just returned.
                EXPECT_EQ(text.line_number(), std::int64_t(all.size()));
            }
            EXPECT_TRUE(text.at_end());
            EXPECT_EQ(all, ends == LineEnds::lf ? c.lf : c.cr_or_lf);
        }
    }
}

// Lines that straddle the pieces the file is read in, CR LF cut between two
// pieces included: every line comes whole.
TEST_F(TextFileTest, LinesAcrossPieces)
{
    for (const std::size_t width : {std::size_t(1000), std::size_t(65535), TextFile::max_line_length}) {
        SCOPED_TRACE(width);
        Lines expected;
        std::string text;
        for (int i = 0; i < 40; ++i) {
            // Each line is one character shorter than the last, so the line ends fall at shifting
            // places: 1000, 999 and so on down to 961. The widest line is exactly at the limit and
            // must still be accepted.
            expected.push_back(std::string(width - std::size_t(i), char('a' + i % 26)));
            text += expected.back() + (i % 2 ? "\r\n" : "\r");
        }
        write(text);
        EXPECT_EQ(lines(LineEnds::cr_or_lf), expected);
    }
}

TEST_F(TextFileTest, ByteOrderMarkOnlyAtTheStart)
{
    write("\xEF\xBB\xBF"
          "a\n\xEF\xBB\xBF"
          "b\n");
    EXPECT_EQ(lines(LineEnds::lf, true), (Lines{"a", "\xEF\xBB\xBF"
                                                     "b"}));
    EXPECT_EQ(lines(LineEnds::lf, false).front(), "\xEF\xBB\xBF"
                                                  "a");
    // A mark alone leaves no text, so there is no line at all, not one empty line.
    write("\xEF\xBB\xBF");
    EXPECT_EQ(lines(LineEnds::lf, true), Lines{});
}

// A line longer than any measurement needs is refused with its number,
// whatever comes after it: memory stays bounded.
TEST_F(TextFileTest, OverlongLineIsRefusedWithItsNumber)
{
    // One character past the limit is enough to be refused.
    write("short\n" + std::string(TextFile::max_line_length + 1, 'x') + "\n");
    TextFile file(path, LineEnds::lf);
    EXPECT_EQ(*file.next_line(), "short");
    try {
        file.next_line();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message, "Line 2 of " + path + " is longer than 65536 characters.");
        EXPECT_EQ(e.kind, ErrorKind::line_too_long);
        EXPECT_EQ(e.file, path);
        EXPECT_EQ(e.line, 2);
    }
}

// Things that are not regular files are refused at once, without waiting
// for a writer to a FIFO or reading a device without end.
TEST_F(TextFileTest, OnlyRegularFilesAreRead)
{
    // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would wait
    // here.
    const std::string fifo = (folder / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path, what;
    };
    const Case cases[] = {{fifo, "a FIFO"}, {folder.string(), "a folder"}, {"/dev/zero", "a device"}};
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        try {
            TextFile file(c.path, LineEnds::lf);
            ADD_FAILURE() << c.path << " was opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.message, "File " + c.path + " cannot be read: it is " + c.what + ", not a regular file.");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    try {
        TextFile file((folder / "missing").string(), LineEnds::lf);
        ADD_FAILURE() << "a missing file was opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.message,
                  "File " + (folder / "missing").string() + " could not be opened: No such file or directory.");
    }
}

} // namespace
} // namespace tarsel
