// The programs as a user runs them: TarselIP in batch mode, finding its
// templates in its own folder, and the template maker.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_support.h"

namespace tarsel::ip {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string out, err;
};

std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs program with args inside folder, standard input empty; with no_display,
// as on a machine with nowhere to show a window; prefix goes before it in the
// shell command (a limit, say).
Outcome execute(const std::string& program, const std::vector<std::string>& args, const test::ScratchFolder& folder,
                bool no_display = false, const std::string& prefix = "")
{
    std::string command = "cd " + quote(folder.path().string()) + " && " + prefix;
    if (no_display)
        command += "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
    command += quote(program);
    for (const std::string& a : args)
        command.append(" ").append(quote(a));
    const std::string out = (folder.path().parent_path() / (folder.path().filename().string() + ".out")).string();
    const std::string err = (folder.path().parent_path() / (folder.path().filename().string() + ".err")).string();
    command.append(" </dev/null >").append(quote(out)).append(" 2>").append(quote(err));
    const int raw = std::system(command.c_str());
    Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text(out), read_text(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
}

Outcome tarsel_ip(const std::vector<std::string>& args, const test::ScratchFolder& folder, bool no_display = false,
                  const std::string& prefix = "")
{
    return execute(TARSEL_IP_EXECUTABLE, args, folder, no_display, prefix);
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The pictures of the bundled example's result file (weight function 2), in
// both projections, byte for byte as they were made once and looked at (for
// regression only): a mark, a net or a legend moved by one pixel fails here.
TEST(TarselIPBatch, ExamplePicturesEqualTheGoldenOnes)
{
    const std::string golden = TARSEL_IP_GOLDEN_DIR;
    for (const char* projection : {"schmidt", "wulff"}) {
        SCOPED_TRACE(projection);
        test::ScratchFolder folder;
        const std::string cdm = folder / "TYM.cdm";
        ASSERT_EQ(std::system(("gzip -dc " + quote(TARSEL_GOLDEN_CDM) + " > " + quote(cdm)).c_str()), 0);
        std::vector<std::string> args{"--batch", cdm};
        if (std::string(projection) == "wulff")
            args.insert(args.begin() + 1, "--wulff");
        const Outcome r = tarsel_ip(args, folder);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* picture : {"hue", "sat"}) {
            const std::string made = folder / ("TYM_" + std::string(picture) + ".bmp");
            const std::string expected = golden + "/TYM_" + projection + "_" + picture + ".bmp.gz";
            EXPECT_EQ(std::system(("gzip -dc " + quote(expected) + " | cmp -s - " + quote(made)).c_str()), 0)
                << made << " differs from " << expected;
        }
    }
}

TEST(TemplateMaker, MakesTheCheckedInTemplates)
{
    test::ScratchFolder folder;
    const Outcome r = execute(TARSEL_MAKE_TEMPLATES_EXECUTABLE, {folder.path().string()}, folder);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"RBW.bmp", "GRY.bmp"})
        EXPECT_EQ(test::read_bytes(folder / name), test::read_bytes(std::string(TARSEL_TEMPLATES_DIR) + "/" + name))
            << name << " differs from what make_templates writes";
}

// Without --batch TarselIP opens its window, which needs a display (and a
// build with the window); the words are checked before either is looked for.
TEST(TarselIPCommandLine, HelpUsageAndTheWindow)
{
    test::ScratchFolder folder;
#ifdef TARSEL_IP_WITH_WINDOW
    const char* no_window = "there is no display to show the window on";
    const char* help = "Usage: TarselIP [FILE.cdm]";
    const char* workbench = "File > Open Data... (Ctrl+D) opens the workbench";
    const int two_files_status = 2;
    const char* two_files = "the window opens one CDM file";
#else
    const char* no_window = "this build has no window";
    const char* help = "TarselIP --batch [--wulff] FILE.cdm";
    const char* workbench = help; // no window, no workbench
    const int two_files_status = 1;
    const char* two_files = no_window;
#endif
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {{"--help"}, 0, "TarselIP --batch [--wulff] FILE.cdm", ""},
        {{"-h"}, 0, help, ""},
        {{"--help"}, 0, workbench, ""},
        {{}, 1, "", no_window},
        {{"run.cdm"}, 1, "", no_window},
        {{"a.cdm", "b.cdm"}, two_files_status, "", two_files},
        {{"--batch"}, 2, "", "no CDM file given"},
        {{"--batch", "--schmidt", "x.cdm"}, 2, "", "unknown option --schmidt"},
        {{"--open"}, 2, "", "unknown option --open"},
        {{"run.cdm", "-platform"}, 2, "", "unknown option -platform"},
    };
    for (const Case& c : cases) {
        const Outcome r = tarsel_ip(c.args, folder, true);
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_TRUE(contains(r.out, c.out)) << r.out;
        EXPECT_TRUE(contains(r.err, c.err)) << r.err;
    }
    EXPECT_TRUE(folder.file_names().empty());
}

TEST(TarselIPBatch, WritesBothPicturesBesideEachFileTheSameEveryTime)
{
    test::ScratchFolder folder;
    fs::create_directory(folder.path() / "a.b");
    test::write_cdm_file(folder / "a.b/run", test::synthetic_run());
    std::vector<std::vector<std::uint8_t>> pictures;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--batch", "a.b/run"}, {"--batch", "a.b/run"}, {"--batch", "--wulff", "a.b/run"}}) {
        const Outcome r = tarsel_ip(args, folder);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(contains(r.out, "run_hue.bmp")) << r.out;
        pictures.push_back(test::read_bytes(folder / "a.b/run_hue.bmp"));
        pictures.push_back(test::read_bytes(folder / "a.b/run_sat.bmp"));
    }
    EXPECT_EQ(pictures[0], pictures[2]);
    EXPECT_EQ(pictures[1], pictures[3]);
    EXPECT_NE(pictures[0], pictures[4]);
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_EQ(folder.file_names(), std::vector<std::string>{"a.b"});
}

// With no font to be found (fontconfig given a configuration without any),
// the combined pictures' sigma and Phi are boxes: one warning a run names
// them and the mend; the pictures are whole and the status stays 0.
TEST(TarselIPBatch, PicturesWithoutFontsSayOnceThatTheyShowBoxes)
{
    test::ScratchFolder folder;
    test::write_cdm_file(folder / "one.cdm", test::synthetic_run());
    test::write_cdm_file(folder / "two.cdm", test::synthetic_run());
    test::write_text_file(
        folder / "no_fonts.conf",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig></fontconfig>\n");
    const Outcome r = tarsel_ip({"--batch", "one.cdm", "two.cdm"}, folder, false,
                                "FONTCONFIG_FILE=" + quote(folder / "no_fonts.conf") + " ");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind("TarselIP: warning: the fonts found have no glyph for ", 0), 0u) << r.err;
    for (const char* named : {"\u03c3 (U+03C3)", "\u03a6 (U+03A6)"})
        EXPECT_TRUE(contains(r.err, named)) << named << " in " << r.err;
    const std::string end = ": the pictures show boxes in their place (install fonts-dejavu-core)\n";
    EXPECT_EQ(r.err.find(end), r.err.size() - end.size()) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    for (const char* name : {"one_hsv.png", "two_hsv.png"})
        EXPECT_GT(test::read_bytes(folder / name).size(), 1000u) << name;
}

TEST(TarselIPBatch, EachFailingFileIsToldAndTheOthersStillDrawn)
{
    test::ScratchFolder folder;
    test::write_text_file(folder / "bad.cdm", "1 2 3 4 5 6\r\n1 2 3 4 5 six\r\n");
    test::write_cdm_file(folder / "flat.cdm", {{1, 2, 3, 4, 5, 7}});
    test::write_cdm_file(folder / "good.cdm", {{1, 2, 3, 4, 5, 0}, {100, 20, 300, 40, 9, 8}});
    const Outcome r = tarsel_ip({"--batch", "bad.cdm", "absent.cdm", "flat.cdm", "good.cdm"}, folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "bad.cdm: Format error at line #2\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "absent.cdm: File ")) << r.err;
    EXPECT_TRUE(contains(r.err, "fitness range of the saturation scale is empty")) << r.err;
    EXPECT_FALSE(contains(r.err, "good.cdm")) << r.err;
    EXPECT_EQ(folder.file_names(), (std::vector<std::string>{"bad.cdm", "flat.cdm", "good.cdm", "good_hsv.png",
                                                             "good_hue.bmp", "good_sat.bmp"}));
}

// Pictures of the run that would be one file, whatever the spelling or the
// links that lead there, or a picture that would replace one of the run's CDM
// files: refused in one line with status 2 before anything is drawn. Files of
// the same name in different folders are drawn as usual.
TEST(TarselIPBatch, PictureNamesThatClashAreRefused)
{
    test::ScratchFolder folder;
    const std::vector<CdmFields> two_lines{{1, 2, 3, 4, 5, 0}, {100, 20, 300, 40, 9, 8}};
    for (const char* name : {"a.cdm", "a.txt", "x.cdm", "x_hue.bmp", "y.cdm", "z.cdm", "d/a.cdm"}) {
        fs::create_directories((folder.path() / name).parent_path());
        test::write_cdm_file(folder / name, two_lines);
    }
    fs::create_directory_symlink(".", folder.path() / "link");
    fs::create_symlink("a.cdm", folder.path() / "y_sat.bmp");
    fs::create_hard_link(folder.path() / "a.cdm", folder.path() / "z_hsv.png");
    const std::vector<std::string> before = folder.file_names();
    struct Case {
        std::vector<std::string> files;
        std::string err;
    } cases[] = {
        {{"a.cdm", "a.txt"}, "a.cdm and a.txt would both write a_hue.bmp"},
        {{"a.cdm", "a.cdm"}, "a.cdm and a.cdm would both write a_hue.bmp"},
        {{"a.cdm", "link/a.txt"}, "a.cdm and link/a.txt would both write a_hue.bmp (as link/a_hue.bmp)"},
        {{"d/a.cdm", "./d/../a.cdm", "a.txt"},
         "./d/../a.cdm and a.txt would both write ./d/../a_hue.bmp (as a_hue.bmp)"},
        {{"a.cdm", folder / "a.txt"},
         "a.cdm and " + (folder / "a.txt") + " would both write a_hue.bmp (as " + (folder / "a_hue.bmp") + ")"},
        {{"x.cdm", "x_hue.bmp"}, "x.cdm would write x_hue.bmp over x_hue.bmp, a CDM file of this run"},
        {{"y.cdm", "a.cdm"}, "y.cdm would write y_sat.bmp over a.cdm, a CDM file of this run"},
        {{"a.cdm", "z.cdm"}, "z.cdm would write z_hsv.png over a.cdm, a CDM file of this run"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--batch"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const Outcome r = tarsel_ip(args, folder);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, "TarselIP: " + c.err + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(folder.file_names(), before) << c.err;
    }
    const Outcome r = tarsel_ip({"--batch", "a.cdm", "d/a.cdm"}, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(folder.path() / "a_hsv.png"));
    EXPECT_TRUE(fs::exists(folder.path() / "d/a_hsv.png"));
}

// Inputs a careless user or an attacker might give: each is told on its own
// line, promptly, with status 1, and leaves no picture and no temporary file.
TEST(TarselIPBatch, OddInputsAndLimitsAreToldCleanly)
{
    test::ScratchFolder folder;
    // Fewer than six numbers on a line: nothing may stand for the missing.
    test::write_text_file(folder / "one.cdm", "10\r\n20\r\n");
    test::write_cdm_file(folder / "good.cdm", {{1, 2, 3, 4, 5, 0}, {100, 20, 300, 40, 9, 8}});
    ASSERT_EQ(::mkfifo((folder / "pipe.cdm").c_str(), 0600), 0);
    Outcome r = tarsel_ip({"--batch", "one.cdm", "pipe.cdm", "/dev/zero"}, folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "one.cdm: Format error at line #1\n"
                     "pipe.cdm: File " +
                         (folder / "pipe.cdm") +
                         " cannot be read: it is a FIFO, not a regular file.\n"
                         "/dev/zero: File /dev/zero cannot be read: it is a device, not a regular file.\n");
    // A file-size limit: the write fails and is told; the program is not
    // killed by the limit's signal.
    r = tarsel_ip({"--batch", "good.cdm"}, folder, false, "ulimit -f 100; ");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "good.cdm: File " + (folder / "good_hue.bmp") + " could not be written: File too large.\n");
    EXPECT_EQ(folder.file_names(), (std::vector<std::string>{"good.cdm", "one.cdm", "pipe.cdm"}));
}

// Memory running out is told in a sentence, never as a bare exception name,
// and leaves no temporary file. The sanitizers reserve memory of their own,
// so only the plain build runs it.
TEST(TarselIPBatch, MemoryRunningOutIsToldInASentence)
{
#ifdef TARSEL_SANITIZED
    GTEST_SKIP() << "memory limits do not apply under the sanitizers";
#endif
    test::ScratchFolder folder;
    test::write_cdm_file(folder / "run.cdm", test::synthetic_run());
    for (int limit = 60000; limit <= 140000; limit += 5000) {
        SCOPED_TRACE(limit);
        const Outcome r = tarsel_ip({"--batch", "run.cdm"}, folder, false, "ulimit -v " + std::to_string(limit) + "; ");
        // 127: the system could not even load the program's libraries.
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 127) << r.status << r.err;
        if (r.status == 1) {
            EXPECT_EQ(r.err,
                      "run.cdm: There was not enough memory to draw the pictures of " + (folder / "run.cdm") + ".\n");
        }
        for (const std::string& name : folder.file_names())
            EXPECT_NE(name.front(), '.') << name;
    }
}

// Picture names up to the file system's longest (255 characters): the
// temporary file's own name stays short.
TEST(TarselIPBatch, LongestPictureNamesAreWritten)
{
    test::ScratchFolder folder;
    const std::string stem(247, 'n');
    test::write_cdm_file(folder / (stem + ".cdm"), {{1, 2, 3, 4, 5, 0}, {100, 20, 300, 40, 9, 8}});
    const Outcome r = tarsel_ip({"--batch", stem + ".cdm"}, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(folder.file_names(),
              (std::vector<std::string>{stem + ".cdm", stem + "_hsv.png", stem + "_hue.bmp", stem + "_sat.bmp"}));
}

// A copy of TarselIP in a folder of its own, with the templates given.
class LoneTarselIP : public ::testing::Test {
protected:
    test::ScratchFolder program_folder, data_folder;
    std::string program = program_folder / "TarselIP";

    void SetUp() override
    {
        fs::copy_file(TARSEL_IP_EXECUTABLE, program);
        fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
        test::write_cdm_file(data_folder / "run.cdm", {{1, 2, 3, 4, 5, 0}, {100, 20, 300, 40, 9, 8}});
    }
    void add_template(const char* name)
    {
        fs::copy_file(std::string(TARSEL_TEMPLATES_DIR) + "/" + name, program_folder / name);
    }
    Outcome batch() { return execute(program, {"--batch", "run.cdm"}, data_folder); }
};

TEST_F(LoneTarselIP, FindsTheTemplatesInItsOwnFolder)
{
    add_template("RBW.bmp");
    add_template("GRY.bmp");
    const Outcome r = batch();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(data_folder.file_names(),
              (std::vector<std::string>{"run.cdm", "run_hsv.png", "run_hue.bmp", "run_sat.bmp"}));
}

TEST_F(LoneTarselIP, MissingTemplates)
{
    Outcome r = batch();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "run.cdm: File RBW.bmp not found.\n");
    EXPECT_EQ(data_folder.file_names(), std::vector<std::string>{"run.cdm"});

    add_template("RBW.bmp");
    r = batch();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "run.cdm: File GRY.bmp not found.\n");
    EXPECT_EQ(data_folder.file_names(), (std::vector<std::string>{"run.cdm", "run_hue.bmp"}));
}

TEST_F(LoneTarselIP, MalformedTemplateIsNamedAndNothingWritten)
{
    test::write_text_file(program_folder / "RBW.bmp", "BM");
    add_template("GRY.bmp");
    const Outcome r = batch();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, (program_folder / "RBW.bmp") + " is not a bitmap")) << r.err;
    EXPECT_EQ(data_folder.file_names(), std::vector<std::string>{"run.cdm"});
}

// The combined picture adds a title band below the template's rows and may
// be at most 32767 pixels high: templates up to 28247 rows are drawn, a taller
// one is refused in one line naming it and the limit, before its picture is
// drawn. Narrow bitmaps keep the test small: the limit is in the height.
TEST_F(LoneTarselIP, TemplateTooTallForTheCombinedPictureIsNamedWithTheLimit)
{
    const auto too_tall = [this](const char* name, int height) {
        return "run.cdm: File " + (program_folder / name) + " is " + std::to_string(height) +
               " pixels high; a template may be at most 28247, so that the combined picture, with its title band "
               "below, stays within 32767 pixels.\n";
    };
    struct Case {
        int hue_height, sat_height, status;
        std::string err;
        std::vector<std::string> written;
    } cases[] = {
        {28247, 28247, 0, "", {"run.cdm", "run_hsv.png", "run_hue.bmp", "run_sat.bmp"}},
        {28248, 28248, 1, too_tall("RBW.bmp", 28248), {"run.cdm"}},
        {28247, 30000, 1, too_tall("GRY.bmp", 30000), {"run.cdm", "run_hue.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hue_height) + " " + std::to_string(c.sat_height));
        test::write_template(program_folder / "RBW.bmp", 8, c.hue_height, 4);
        test::write_template(program_folder / "GRY.bmp", 8, c.sat_height, 8);
        const Outcome r = batch();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(data_folder.file_names(), c.written);
        for (const std::string& name : data_folder.file_names())
            if (name != "run.cdm")
                fs::remove(data_folder.path() / name);
    }
}

TEST_F(LoneTarselIP, UnwritablePictureIsToldAndLeavesNoPartialFile)
{
    add_template("RBW.bmp");
    add_template("GRY.bmp");
    fs::create_directory(data_folder.path() / "run_sat.bmp");
    const Outcome r = batch();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "run_sat.bmp could not be written")) << r.err;
    EXPECT_EQ(data_folder.file_names(), (std::vector<std::string>{"run.cdm", "run_hue.bmp", "run_sat.bmp"}));
    EXPECT_TRUE(fs::is_empty(data_folder.path() / "run_sat.bmp"));
}

} // namespace
} // namespace tarsel::ip
