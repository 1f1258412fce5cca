// The read loop of every notation: each fault names its line and says why,
// from memory and from a file.
#include "common/error.h"
#include "notations/notations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace tarsel::notations;
using tarsel::Error;
using tarsel::ErrorKind;

// Each file that cannot be read names its line and says why in one sentence.
TEST(Errors, LineAndReason)
{
    // One text that must be refused, with the error it must give. The kind is written out only
    // where it differs from bad_notation, as for a missing value.
    struct Case {
        Notation notation;
        const char* text;
        // Counted from 1; 0 stands for an error that carries no line, as for a table without a
        // header row.
        std::int64_t line;
        // Only the start of the message, so a row can stop before the part of the sentence that it
        // does not test.
        const char* says;
        ErrorKind kind = ErrorKind::bad_notation;
    };
    const Case cases[] = {
        {Notation::dipdir, "137 61 117 59.5 N\n\n# note\n137 95 117 59.5 N\n", 4, "the dip 95 is outside 0 to 90"},
        {Notation::dipdir, "400 61 117 59.5 N\n", 1, "the dip direction 400 is outside -360 to 360"},
        {Notation::dipdir, "137 61 117 59.5 X\n", 1, "the sense \"X\" is none of"},
        {Notation::dipdir, "137 61 117 59.5\n", 1, "the sense is missing: the line holds 4 values",
         ErrorKind::missing_value},
        {Notation::rhr_rake, "47 61 -95\n47 61 181\n", 2, "the rake 181 is outside -180 to 180"},
        {Notation::rhr_rake, "47 61 -95\n47 x 1\n", 2, "the dip \"x\" is no number"},
        {Notation::dipdir_rake, "137 -1 10\n", 1, "the dip -1 is outside 0 to 90"},
        {Notation::strike_quadrant_pitch, "047 61S 95E N\n", 1, "the pitch 95 is outside 0 to 90"},
        {Notation::strike_quadrant_pitch, "047 61 80E N\n", 1, "the dip \"61\" has no letter",
         ErrorKind::missing_value},
        {Notation::strike_quadrant_pitch, "000 61N 80E N\n", 1, "the dip side N does not tell"},
        {Notation::strike_quadrant_pitch, "090 61N 80N N\n", 1, "the pitch end N names neither end"},
        {Notation::strike_quadrant_pitch, "N100E 61S 80E N\n", 1, "the quadrant bearing N100E"},
        {Notation::strike_quadrant_pitch, "047 61X 80E N\n", 1, "the dip side letter \"X\""},
        {Notation::csv, "dip,dd,azimuth,trend\n", 1,
         "the column \"azimuth\" could hold more than one field; --columns names the columns (dip_direction"},
        {Notation::csv, "dip,dd,trend,plunge\n", 1, "the table has no sense column; --sense gives all its faults one"},
        {Notation::csv, "dip,dd,trend\n", 1, "the header must name the plane"},
        {Notation::csv, "strike,dd,dip,rake\n", 1, "the header must name the plane"},
        {Notation::csv, "dd,dip,rake\n1,2,3\n1,2\n", 3,
         "the rake is missing: the row holds 2 fields; the header names 3", ErrorKind::missing_value},
        {Notation::csv, "dd,dip,rake\n1,2,3\n1,2,3,4\n", 3, "the row holds 4 fields; the header names 3"},
        {Notation::csv, "# nothing\n", 0, "the file has no header row"},
        // A lone CR ends a line and is counted as one.
        {Notation::dipdir, "137 61 117 59.5 N\r\r# note\r137 95 117 59.5 N\r", 4, "the dip 95 is outside 0 to 90"},
        {Notation::csv, "dd,dip,rake\r\n1,2,3\r1,2\n", 3, "the rake is missing: the row holds 2 fields",
         ErrorKind::missing_value},
        {Notation::strike_quadrant_pitch, "047 61S 80E N\r\n\r047 61S 95E N", 3, "the pitch 95 is outside 0 to 90"},
        // Bytes a terminal acts on are shown escaped.
        {Notation::csv, "dd,dip,trend,plunge,sense\n1,2,3,4,\x1b[31mN\n", 2, "the sense \"\\x1b[31mN\" is none of"},
        {Notation::strike_quadrant_pitch, "047 61S 80E \x1b]0;title\x07\n", 1,
         "the sense \"\\x1b]0;title\\x07\" is none of"},
        {Notation::strike_quadrant_pitch,
         "047 61S 80\x7f"
         "E N\n",
         1, "the pitch \"80\\x7f\" is no number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            read_notation_text(c.text, c.notation);
            // Reached only if the reader accepted the text. It records the failure without leaving
            // the test, so the remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind, c.kind);
            EXPECT_EQ(e.stage, "read_notation");
            // An error without a line compares as 0, which matches the case of the missing header
            // row.
            EXPECT_EQ(e.line.value_or(0), c.line);
            // Searching backwards from position 0 can match only at the start, so a result of 0
            // means that the message begins with the expected words.
            EXPECT_EQ(e.message.rfind(c.says, 0), 0u) << e.message;
            // No raw control byte may be left in the message, whichever case raised it. The test b
            // >= 0 keeps bytes from 0x80 up, which are negative where char is signed, from being
            // taken for control bytes.
            EXPECT_TRUE(std::none_of(e.message.begin(), e.message.end(), [](char b) {
                return (b >= 0 && b < 0x20) || b == 0x7f;
            })) << e.message;
        }
    }
}

// A value that is no number the readers hold (too large for a float, nan,
// inf) is named by its field in each notation, read from memory or a file.
TEST(Errors, ValuesThatAreNoNumberNameTheirField)
{
    // A template line and the field name that the error must give once a bad value stands in the
    // place of the @.
    struct Case {
        Notation notation;
        const char* line; // @ where the value goes
        const char* field;
    };
    // The strike-quadrant rows put the @ both joined to its letter and apart from it, since the
    // field must be named in either spelling.
    const Case cases[] = {
        {Notation::dipdir, "@ 61 117 59.5 N", "dip direction"},
        {Notation::dipdir, "137 @ 117 59.5 N", "dip"},
        {Notation::dipdir, "137 61 @ 59.5 N", "slip azimuth"},
        {Notation::dipdir, "137 61 117 @ N", "slip plunge"},
        {Notation::rhr_rake, "@ 61 -80", "strike"},
        {Notation::rhr_rake, "47 @ -80", "dip"},
        {Notation::rhr_rake, "47 61 @", "rake"},
        {Notation::dipdir_rake, "@ 61 -80", "dip direction"},
        {Notation::dipdir_rake, "137 @ -80", "dip"},
        {Notation::dipdir_rake, "137 61 @", "rake"},
        {Notation::strike_quadrant_pitch, "@ 61S 80E N", "strike"},
        {Notation::strike_quadrant_pitch, "047 @S 80E N", "dip"},
        {Notation::strike_quadrant_pitch, "047 @ S 80E N", "dip"},
        {Notation::strike_quadrant_pitch, "047 61S @E N", "pitch"},
        {Notation::strike_quadrant_pitch, "047 61S @ E N", "pitch"},
        {Notation::csv, "dd,dip,trend,plunge,sense\n@,61,117,59.5,N", "dip direction"},
        {Notation::csv, "dd,dip,trend,plunge,sense\n137,@,117,59.5,N", "dip"},
        {Notation::csv, "dd,dip,trend,plunge,sense\n137,61,@,59.5,N", "slip azimuth"},
        {Notation::csv, "dd,dip,trend,plunge,sense\n137,61,117,@,N", "slip plunge"},
        {Notation::csv, "strike;dip;rake\n@;61;-80", "strike"},
        {Notation::csv, "strike;dip;rake\n47;@;-80", "dip"},
        {Notation::csv, "strike;dip;rake\n47;61;@", "rake"},
    };
    // One path serves all the passes: each write replaces the text before it, and the file is
    // removed after the loops.
    const std::string path = testing::TempDir() + "tarsel_no_number.txt";
    for (const Case& c : cases) {
        // 1e308 fits a double but not a float, whose limit is about 3.4e38, and -1e39 is just past
        // that limit on the negative side. The others are words that common number parsers accept,
        // so they must be refused explicitly.
        for (const std::string value : {"1e308", "-1e39", "nan", "inf", "-inf", "NaN"}) {
            std::string text = c.line;
            text.replace(text.find('@'), 1, value);
            SCOPED_TRACE(text);
            // The stream is a temporary, so it is closed at the end of this statement and the file
            // is complete before it is read. Binary mode keeps the line end as written on every
            // platform.
            std::ofstream(path, std::ios::binary) << text << "\n";
            // The text in memory has no final line end while the file has one, so both endings of
            // a last line are covered.
            for (const bool from_file : {false, true}) {
                try {
                    if (from_file)
                        read_notation_file(path, c.notation);
                    else
                        read_notation_text(text, c.notation);
                    ADD_FAILURE() << "read";
                } catch (const Error& e) {
                    // Tells the two kinds of value apart by their last character: 1e308 ends in a
                    // digit and is too large, -inf ends in a letter and is no number. The cast is
                    // needed because isdigit is undefined for negative char values.
                    const bool number_form = std::isdigit(static_cast<unsigned char>(value.back())) != 0;
                    EXPECT_EQ(e.kind, ErrorKind::bad_notation);
                    EXPECT_EQ(e.stage, "read_notation");
                    EXPECT_EQ(e.line.value_or(0), c.notation == Notation::csv ? 2 : 1);
                    // The closing quote is left out of the expected start, so a message that
                    // quotes more than the value, such as a letter joined to it, still matches.
                    EXPECT_EQ(e.message.rfind(std::string("the ") + c.field + " \"" + value, 0), 0u) << e.message;
                    const std::string end =
                        number_form ? "is not a number Tarsel can hold (larger than 3.4e38 in size)" : "is no number";
                    // Compares the end of the message. The min keeps the start position from
                    // wrapping below zero when the message is shorter than the expected end;
                    // substr would then throw instead of the comparison failing.
                    EXPECT_EQ(e.message.substr(e.message.size() - std::min(e.message.size(), end.size())), end)
                        << e.message;
                }
            }
        }
    }
    std::remove(path.c_str());
}

// A file's own faults: a line too long for any datum names its line; a
// file that cannot be opened is named in the sentence.
TEST(Errors, FilesThatCannotBeRead)
{
    const std::string path = testing::TempDir() + "tarsel_long_line.txt";
    std::ofstream(path) << "47 61 -80\n" << std::string(70000, '1') << "\n";
    try {
        read_notation_file(path, Notation::rhr_rake);
        ADD_FAILURE() << "read";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind, ErrorKind::line_too_long);
        EXPECT_EQ(e.stage, "read_notation");
        EXPECT_EQ(e.line.value_or(0), 2);
        EXPECT_EQ(e.message, "the line is longer than 65536 characters");
    }
    // This also sets up the next check: with the file gone, reading the same path must fail at
    // opening. Moving the removal to the end would break that check.
    std::remove(path.c_str());
    try {
        read_notation_file(path, Notation::csv);
        ADD_FAILURE() << "read";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind, ErrorKind::file_unreadable);
        EXPECT_EQ(e.stage, "read_notation");
        EXPECT_EQ(e.file, path);
        // Nothing was read, so the error names the file and carries no line.
        EXPECT_FALSE(e.line);
        EXPECT_EQ(e.message.rfind("File " + path + " could not be opened", 0), 0u) << e.message;
    }
}

} // namespace
