/*
 * Checks how the text of a CDM file becomes the table in NetState. NextField cuts one number off a
 * line, ParseCdmLine stores six of them as one entry and widens the fitness extremes, and
 * LoadCdmFile does this for a whole file, then sets the names that MakePictureNames derives.
 * Several tests load more than once into the same state, because what a new or failed load resets
 * or keeps is part of what is checked. The recording view shows which stage and progress values
 * were reported.
 */
#include "net_loading.h"
#include "open_command.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <optional>

#include "common/error.h"
#include "test_support.h"

namespace tarsel::ip {
namespace {

// Tests count on entries that no line has reached being 0, as the checks of Entries[0] and
// Entries[12] after refused loads do.
std::unique_ptr<NetState> new_state()
{
    return std::make_unique<NetState>();
}

// NextField moves rest past the field it took and the blanks after it. Since the last field is
// given again without end, a caller cannot notice a missing number from the field alone; the short
// lines in the ParseCdmLine tests cover that.
TEST(NextField, SplitsOnBlanksOnlyAndRepeatsTheLastField)
{
    std::string_view rest = "12  -3.5e1\t7 +4";
    CdmField f = NextField(rest);
    EXPECT_TRUE(f.valid);
    EXPECT_EQ(f.value, 12.0f);
    EXPECT_EQ(rest, "-3.5e1\t7 +4");
    f = NextField(rest); // a tab does not separate: "-3.5e1\t7" is one field
    EXPECT_FALSE(f.valid);
    // An invalid field is passed over like a valid one, so the next call goes on behind it.
    EXPECT_EQ(rest, "+4");
    f = NextField(rest);
    EXPECT_TRUE(f.valid);
    EXPECT_EQ(f.value, 4.0f);
    EXPECT_EQ(rest, "+4"); // no blank: the last field stays to be taken again
}

TEST(NextField, DecimalNumbersOnly)
{
    // The exponent letter is E or e only (D is the data files' letter, not the
    // CDM file's); a subnormal value is kept, a value beyond float32 refused.
    struct Case {
        const char* text;
        bool valid;
        // Compared for valid fields only. "1e-60" is valid and gives 0, as it lies below the
        // smallest float32, while "1e39" lies above the largest and is refused.
        float value;
    } cases[] = {
        {"0", true, 0},      {"359", true, 359}, {"-7", true, -7},    {"+7", true, 7},         {"2.5", true, 2.5f},
        {"12.", true, 12},   {".5", true, 0.5f}, {"1e3", true, 1000}, {"1E+3", true, 1000},    {"25e-1", true, 2.5f},
        {"0.1", true, 0.1f}, {"1e-60", true, 0}, {"", false, 0},      {"-", false, 0},         {".", false, 0},
        {"1e", false, 0},    {"e5", false, 0},   {"1.2.3", false, 0}, {"12a", false, 0},       {"0x10", false, 0},
        {"inf", false, 0},   {"nan", false, 0},  {"1e39", false, 0},  {"1,5", false, 0},       {"--1", false, 0},
        {"1e+", false, 0},   {"1d3", false, 0},  {"1D3", false, 0},   {"1e-40", true, 1e-40f},
    };
    for (const Case& c : cases) {
        std::string_view rest = c.text;
        const CdmField f = NextField(rest);
        EXPECT_EQ(f.valid, c.valid) << '"' << c.text << '"';
        if (c.valid) {
            EXPECT_EQ(f.value, c.value) << '"' << c.text << '"';
        }
    }
}

class ParseCdmLineTest : public ::testing::Test {
protected:
    std::unique_ptr<NetState> state = new_state();
    void SetUp() override
    {
        // The extremes start the wrong way round, so the first fitness parsed becomes both minimum
        // and maximum. These tests call ParseCdmLine without LoadCdmFile, which otherwise resets
        // them for each load.
        state->MinFitness = 0xFFFFFFFFu;
        state->MaxFitness = 0;
    }
};

TEST_F(ParseCdmLineTest, FieldsOfAWellFormedLine)
{
    ParseCdmLine(*state, 3, "123 45 300 12  5    1234");
    const CdmEntry& e = state->Entries[2];
    EXPECT_EQ(e.Sigma1Azimuth, 123.0f);
    EXPECT_EQ(e.Sigma1Plunge, 45.0f);
    EXPECT_EQ(e.Sigma3Azimuth, 300.0f);
    EXPECT_EQ(e.Sigma3Plunge, 12.0f);
    EXPECT_EQ(e.PhiTenths, 5);
    EXPECT_EQ(e.Fitness, 1234u);
    EXPECT_EQ(state->MinFitness, 1234u);
    EXPECT_EQ(state->MaxFitness, 1234u);
}

TEST_F(ParseCdmLineTest, BlanksAroundAndBetweenFieldsAndExtraOrMissingFields)
{
    struct Case {
        const char* line;
        float a1, p1, a3, p3;
        int phi;
        // The number passes through a float32 before it is cut to 32 bits. 2^32 + 512 is used
        // because float32 values just above 2^32 are 512 apart, so it is held exactly and leaves
        // 512. Likewise 266 = 256 + 10 leaves 10 in the 8-bit PhiTenths.
        std::uint32_t fitness;
    } cases[] = {
        {"  7  0  45 90 10       0", 7, 0, 45, 90, 10, 0}, // as Tarsel writes it
        {"   1 2 3 4 5 6   \t ", 1, 2, 3, 4, 5, 6},        // blanks and a tab at the ends
        {"1 2 3 4 5 6 7", 1, 2, 3, 4, 5, 6},               // a seventh field is ignored
        {"1 2 3 4 2.5 12.5", 1, 2, 3, 4, 2, 12},           // halves go to the even neighbour
        {"1 2 3 4 3.5 13.5", 1, 2, 3, 4, 4, 14},
        {"1 2 3 4 7 -1", 1, 2, 3, 4, 7, 4294967295u},    // lowest 32 bits
        {"1 2 3 4 266 4294967808", 1, 2, 3, 4, 10, 512}, // lowest 8 and 32 bits (2^32 + 512)
    };
    // Each case gets its own line number and so its own entry, which keeps a value left by an
    // earlier case from hiding a failure.
    std::uint32_t k = 1;
    for (const Case& c : cases) {
        ParseCdmLine(*state, k, c.line);
        const CdmEntry& e = state->Entries[k - 1];
        EXPECT_EQ(e.Sigma1Azimuth, c.a1) << c.line;
        EXPECT_EQ(e.Sigma1Plunge, c.p1) << c.line;
        EXPECT_EQ(e.Sigma3Azimuth, c.a3) << c.line;
        EXPECT_EQ(e.Sigma3Plunge, c.p3) << c.line;
        EXPECT_EQ(e.PhiTenths, c.phi) << c.line;
        EXPECT_EQ(e.Fitness, c.fitness) << c.line;
        ++k;
    }
}

TEST_F(ParseCdmLineTest, MalformedLinesAreMessagesWithTheirNumberAndKeepTheExtremes)
{
    struct Case {
        // Given to ParseCdmLine as the line's number; it selects the entry and is the number the
        // message must repeat.
        std::uint32_t k;
        const char* line;
        const char* message;
    } cases[] = {
        {12, "1\t2 3 4 5 6", "Format error at line #12"},
        {7, "", "Format error at line #7"},
        {1, "   ", "Format error at line #1"},
        {60000, "1 2 3 4 5 x", "Format error at line #60000"},
        // Fewer than six numbers: nothing may stand for the missing ones.
        {8, "10 20 30", "Format error at line #8"},
        {9, "10 20 30 40 50", "Format error at line #9"},
    };
    // One good line sets both extremes to 50, so a bad line that touched them would show at the
    // end.
    ParseCdmLine(*state, 1, "0 0 0 0 0 50");
    for (const Case& c : cases) {
        const std::optional<Error> e = test::error_from([&] { ParseCdmLine(*state, c.k, c.line); });
        ASSERT_TRUE(e) << c.line;
        EXPECT_EQ(e->message, c.message);
        // Format errors and too many lines count as messages; an empty fitness range, an
        // unreadable file and an overlong line are expected not to.
        EXPECT_TRUE(shown_as_message(*e)) << c.line;
    }
    EXPECT_EQ(state->MinFitness, 50u);
    EXPECT_EQ(state->MaxFitness, 50u);
    // Fields before the bad one are stored, later ones are not.
    const CdmEntry& e = state->Entries[59999];
    EXPECT_EQ(e.Sigma1Azimuth, 1.0f);
    EXPECT_EQ(e.PhiTenths, 5);
    EXPECT_EQ(e.Fitness, 0u);
}

// Only a dot after the last slash starts an extension, so the one in /home/a.b/run is left alone,
// and of several dots in a name only the last counts.
TEST(MakePictureNames, ReplaceTheExtensionOfTheFileNameOnly)
{
    struct Case {
        const char* cdm;
        const char* hue;
        const char* sat;
    } cases[] = {
        {"/data/run1.cdm", "/data/run1_hue.bmp", "/data/run1_sat.bmp"},
        {"/data/run.1.cdm", "/data/run.1_hue.bmp", "/data/run.1_sat.bmp"},
        {"/data/run", "/data/run_hue.bmp", "/data/run_sat.bmp"},
        {"/home/a.b/run", "/home/a.b/run_hue.bmp", "/home/a.b/run_sat.bmp"},
        {"run.cdm", "run_hue.bmp", "run_sat.bmp"},
    };
    for (const Case& c : cases) {
        auto state = new_state();
        state->CdmFileName = c.cdm;
        MakePictureNames(*state);
        EXPECT_EQ(state->HueFileName, c.hue);
        EXPECT_EQ(state->SatFileName, c.sat);
    }
}

// Each test gets a new folder, state and view, but all loads within one test share them.
class LoadCdmFileTest : public ::testing::Test {
protected:
    test::ScratchFolder folder;
    std::unique_ptr<NetState> state = new_state();
    test::RecordingView view;

    // What the load of path throws; a failure when it loads.
    Error load_error(const std::string& path)
    {
        const std::optional<Error> e = test::error_from([&] { LoadCdmFile(*state, path, view); });
        if (!e)
            ADD_FAILURE() << path << " loaded";
        // Returning an empty Error lets the caller's checks go on and fail in the ordinary way.
        // The failure is added without stopping, because a fatal assertion cannot be used in a
        // function that returns a value.
        return e.value_or(Error(""));
    }
};

TEST_F(LoadCdmFileTest, FindsTheFitnessExtremesAndNamesThePictures)
{
    // The second load has a minimum of 4, above the 0 of the first, so it passes only if the
    // extremes start afresh with each load.
    struct Case {
        std::vector<int> fitness;
        std::uint32_t min, max;
    } cases[] = {{{0, 5, 3}, 0, 5}, {{4, 9, 6}, 4, 9}};
    for (const Case& c : cases) {
        std::vector<CdmFields> lines;
        for (int f : c.fitness)
            lines.push_back({10, 20, 30, 40, 5, f});
        const std::string path = folder / "run.cdm";
        test::write_cdm_file(path, lines);
        LoadCdmFile(*state, path, view);
        EXPECT_EQ(state->EntryCount, 3u);
        EXPECT_EQ(state->MinFitness, c.min);
        EXPECT_EQ(state->MaxFitness, c.max);
        EXPECT_EQ(state->CdmFileName, path);
        EXPECT_EQ(state->HueFileName, folder / "run_hue.bmp");
        EXPECT_EQ(state->SatFileName, folder / "run_sat.bmp");
    }
    EXPECT_EQ(view.stages.back(), " Loading Data");
    // The bar's range is the size of the table, not the number of lines in the file, so three
    // entries move it to 3 of 60000.
    EXPECT_EQ(view.progress2_max, 60000);
    EXPECT_EQ(view.highest_progress2, 3);
    EXPECT_EQ(view.progress2, 0);
}

TEST_F(LoadCdmFileTest, LineEndsOfEveryKind)
{
    // The pair \r\n must count as one line end: taken as two, it would give an empty second line
    // and a format error. The last text shows that a final line without an end is still read.
    for (const char* text : {"1 2 3 4 5 6\r\n1 2 3 4 5 9\r\n", "1 2 3 4 5 6\n1 2 3 4 5 9\n",
                             "1 2 3 4 5 6\r1 2 3 4 5 9\r", "1 2 3 4 5 6\r\n1 2 3 4 5 9"}) {
        test::write_text_file(folder / "ends.cdm", text);
        LoadCdmFile(*state, folder / "ends.cdm", view);
        EXPECT_EQ(state->EntryCount, 2u);
        EXPECT_EQ(state->MaxFitness, 9u);
    }
}

TEST_F(LoadCdmFileTest, AFileWrittenByTarselLoadsWhole)
{
    const std::vector<CdmFields> run = test::synthetic_run();
    test::write_cdm_file(folder / "full.cdm", run);
    // 59400 lines of 26 bytes each, line end included.
    EXPECT_EQ(std::filesystem::file_size(folder / "full.cdm"), 1544400u);
    LoadCdmFile(*state, folder / "full.cdm", view);
    EXPECT_EQ(state->EntryCount, 59400u);
    EXPECT_EQ(state->MinFitness, 0u);
    EXPECT_EQ(state->MaxFitness, std::uint32_t(run.back().fitness));
    EXPECT_EQ(state->Entries[59399].Sigma1Azimuth, float(run.back().sigma1_azimuth));
    EXPECT_EQ(view.highest_progress2, 59400);
}

TEST_F(LoadCdmFileTest, FormatErrorStopsTheLoadAndKeepsOnlyTheLinesRead)
{
    test::write_cdm_file(folder / "good.cdm", {{1, 2, 3, 4, 5, 0}, {1, 2, 3, 4, 5, 10}});
    // This load supplies the names that the failing one must leave in place. It fills two entries
    // only, so Entries[12] is still 0 when the bad file is read.
    LoadCdmFile(*state, folder / "good.cdm", view);
    std::string text;
    for (int k = 1; k <= 20; ++k)
        text += k == 12 ? "\r\n" : format_cdm_line({k, 1, 1, 1, 1, k}) + "\r\n";
    test::write_text_file(folder / "bad.cdm", text);
    const Error e = load_error(folder / "bad.cdm");
    EXPECT_EQ(e.message, "Format error at line #12");
    EXPECT_TRUE(shown_as_message(e));
    // The count falls to the 11 good lines before the bad one; it is neither the 2 of the earlier
    // load nor the 20 lines of the file.
    EXPECT_EQ(state->EntryCount, 11u);
    EXPECT_EQ(state->Entries[12].Sigma1Azimuth, 0.0f);  // line 13 never read
    EXPECT_EQ(state->CdmFileName, folder / "good.cdm"); // names unchanged
    EXPECT_EQ(state->HueFileName, folder / "good_hue.bmp");
    EXPECT_EQ(view.highest_progress2, 12); // the entry bar went up to the bad line
    EXPECT_EQ(view.progress2, 0);          // and is back at 0
}

TEST_F(LoadCdmFileTest, MoreLinesThanTheTableHoldsAreRefusedUntouched)
{
    std::string text;
    // The running fitness keeps the range from being empty, since the shortened file below has to
    // load and equal values everywhere would be refused.
    for (int k = 0; k < 60001; ++k)
        text += "1 2 3 4 5 " + std::to_string(k) + "\r\n";
    test::write_text_file(folder / "long.cdm", text);
    const Error e = load_error(folder / "long.cdm");
    EXPECT_NE(e.message.find("long.cdm"), std::string::npos) << e.message;
    EXPECT_NE(e.message.find("60000"), std::string::npos) << e.message;
    EXPECT_TRUE(shown_as_message(e));
    // Unlike a format error, which keeps the lines before it, too many lines must be noticed
    // before any entry is stored.
    EXPECT_EQ(state->EntryCount, 0u);
    EXPECT_EQ(state->Entries[0].Sigma1Azimuth, 0.0f);
    EXPECT_TRUE(state->CdmFileName.empty());
    // Exactly 60000 lines fit.
    text.erase(text.rfind("1 2 3"));
    test::write_text_file(folder / "long.cdm", text);
    LoadCdmFile(*state, folder / "long.cdm", view);
    EXPECT_EQ(state->EntryCount, 60000u);
}

// With minimum and maximum equal there is no range to scale the saturation colours by. A file with
// one line is always such a case, whatever its fitness.
TEST_F(LoadCdmFileTest, EqualFitnessEverywhereIsAnEmptyRange)
{
    struct Case {
        const char* name;
        std::vector<CdmFields> lines;
    } cases[] = {
        {"one.cdm", {{1, 2, 3, 4, 5, 17}}},
        {"flat.cdm", {{1, 2, 3, 4, 5, 0}, {5, 6, 7, 8, 9, 0}, {9, 9, 9, 9, 9, 0}}},
    };
    for (const Case& c : cases) {
        test::write_cdm_file(folder / c.name, c.lines);
        const Error e = load_error(folder / c.name);
        EXPECT_NE(e.message.find(c.name), std::string::npos) << e.message;
        EXPECT_NE(e.message.find("fitness range"), std::string::npos) << e.message;
        EXPECT_NE(e.message.find("empty"), std::string::npos) << e.message;
        EXPECT_FALSE(shown_as_message(e));
        // Both names are still empty after each case, so the range has to be checked before they
        // are set.
        EXPECT_TRUE(state->CdmFileName.empty());
        EXPECT_TRUE(state->HueFileName.empty());
    }
}

// No lines is not treated as an empty range: the load succeeds and the extremes keep their
// starting values, with the minimum above the maximum.
TEST_F(LoadCdmFileTest, EmptyFileLoadsWithNoEntries)
{
    test::write_text_file(folder / "empty.cdm", "");
    LoadCdmFile(*state, folder / "empty.cdm", view);
    EXPECT_EQ(state->EntryCount, 0u);
    EXPECT_EQ(state->MinFitness, 4294967295u);
    EXPECT_EQ(state->MaxFitness, 0u);
    EXPECT_EQ(state->HueFileName, folder / "empty_hue.bmp");
}

// What is not a regular file is refused when it is opened, at once: a
// FIFO would wait for a writer for ever, a device would never end.
TEST_F(LoadCdmFileTest, UnreadableFileIsAnErrorNamingIt)
{
    std::filesystem::create_directory(folder.path() / "dir.cdm");
    const std::string fifo = folder / "pipe.cdm";
    // Nothing opens the other end of the pipe, so a load that waited for a writer would hang here
    // and not fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path, message;
    };
    // The / binds tighter than the +, so each path is put together before it is joined to the text
    // around it.
    const Case cases[] = {
        {folder / "absent.cdm", "File " + folder / "absent.cdm" + " could not be opened: No such file or directory."},
        {folder / "dir.cdm", "File " + folder / "dir.cdm" + " cannot be read: it is a folder, not a regular file."},
        {fifo, "File " + fifo + " cannot be read: it is a FIFO, not a regular file."},
        {"/dev/zero", "File /dev/zero cannot be read: it is a device, not a regular file."},
    };
    for (const Case& c : cases) {
        const Error e = load_error(c.path);
        EXPECT_EQ(e.message, c.message);
        EXPECT_FALSE(shown_as_message(e));
    }
}

// Reading stops at the first limit it meets: a line far longer than any CDM
// line is an error naming it, and nothing past the table's 60001st line is
// read (the overlong line after it is never reached).
TEST_F(LoadCdmFileTest, ReadingIsBounded)
{
    // The long number is also too big for a float32, so the expected message shows that the length
    // is checked before the fields are parsed.
    test::write_text_file(folder / "wide.cdm", "1 2 3 4 5 6\r\n1 2 3 4 5 " + std::string(70000, '7') + "\r\n");
    const Error wide = load_error(folder / "wide.cdm");
    EXPECT_EQ(wide.message, "Line 2 of " + folder / "wide.cdm" + " is longer than 65536 characters.");
    EXPECT_FALSE(shown_as_message(wide));

    // All fitness values are equal here, yet the error must be the one about the 60000 lines: the
    // count is checked before the range.
    std::string text;
    for (int k = 0; k < 60001; ++k)
        text += "1 2 3 4 5 6\r\n";
    test::write_text_file(folder / "long.cdm", text + std::string(70000, '8') + "\r\n");
    const Error e = load_error(folder / "long.cdm");
    EXPECT_TRUE(shown_as_message(e));
    EXPECT_NE(e.message.find("60000"), std::string::npos) << e.message;
}

} // namespace
} // namespace tarsel::ip
