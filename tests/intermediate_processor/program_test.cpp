// The programs as a user runs them: TarselIP in batch mode, finding its
// templates in its own folder, and the template maker.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int Status;
    std::string Out, Err;
};

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs program with args inside folder, standard input empty; with noDisplay,
// as on a machine with nowhere to show a window.
Outcome Execute(const std::string& program, const std::vector<std::string>& args, const test::ScratchFolder& folder,
                bool noDisplay = false)
{
    std::string command = "cd " + Quote(folder.Path().string()) + " && ";
    if (noDisplay)
        command += "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
    command += Quote(program);
    for (const std::string& a : args)
        command.append(" ").append(Quote(a));
    const std::string out = (folder.Path().parent_path() / (folder.Path().filename().string() + ".out")).string();
    const std::string err = (folder.Path().parent_path() / (folder.Path().filename().string() + ".err")).string();
    command.append(" </dev/null >").append(Quote(out)).append(" 2>").append(Quote(err));
    const int raw = std::system(command.c_str());
    Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(out), ReadText(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
}

Outcome TarselIP(const std::vector<std::string>& args, const test::ScratchFolder& folder, bool noDisplay = false)
{
    return Execute(TARSEL_IP_EXECUTABLE, args, folder, noDisplay);
}

bool Contains(const std::string& text, const std::string& part)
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
        ASSERT_EQ(std::system(("gzip -dc " + Quote(TARSEL_GOLDEN_CDM) + " > " + Quote(cdm)).c_str()), 0);
        std::vector<std::string> args{"--batch", cdm};
        if (std::string(projection) == "wulff")
            args.insert(args.begin() + 1, "--wulff");
        const Outcome r = TarselIP(args, folder);
        ASSERT_EQ(r.Status, 0) << r.Err;
        for (const char* picture : {"hue", "sat"}) {
            const std::string made = folder / ("TYM_" + std::string(picture) + ".bmp");
            const std::string expected = golden + "/TYM_" + projection + "_" + picture + ".bmp.gz";
            EXPECT_EQ(std::system(("gzip -dc " + Quote(expected) + " | cmp -s - " + Quote(made)).c_str()), 0)
                << made << " differs from " << expected;
        }
    }
}

TEST(TemplateMaker, MakesTheCheckedInTemplates)
{
    test::ScratchFolder folder;
    const Outcome r = Execute(MAKE_TEMPLATES_EXECUTABLE, {folder.Path().string()}, folder);
    ASSERT_EQ(r.Status, 0) << r.Err;
    for (const char* name : {"RBW.bmp", "GRY.bmp"})
        EXPECT_EQ(test::ReadBytes(folder / name), test::ReadBytes(std::string(TARSEL_TEMPLATES_DIR) + "/" + name))
            << name << " differs from what make_templates writes";
}

// Without --batch TarselIP opens its window, which needs a display (and a
// build with the window); the words are checked before either is looked for.
TEST(TarselIPCommandLine, HelpUsageAndTheWindow)
{
    test::ScratchFolder folder;
#ifdef TARSEL_IP_WITH_WINDOW
    const char* noWindow = "there is no display to show the window on";
    const char* help = "Usage: TarselIP [FILE.cdm]";
    const int twoFilesStatus = 2;
    const char* twoFiles = "the window opens one CDM file";
#else
    const char* noWindow = "this build has no window";
    const char* help = "TarselIP --batch [--wulff] FILE.cdm";
    const int twoFilesStatus = 1;
    const char* twoFiles = noWindow;
#endif
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {{"--help"}, 0, "TarselIP --batch [--wulff] FILE.cdm", ""},
        {{"-h"}, 0, help, ""},
        {{}, 1, "", noWindow},
        {{"run.cdm"}, 1, "", noWindow},
        {{"a.cdm", "b.cdm"}, twoFilesStatus, "", twoFiles},
        {{"--batch"}, 2, "", "no CDM file given"},
        {{"--batch", "--schmidt", "x.cdm"}, 2, "", "unknown option --schmidt"},
        {{"--open"}, 2, "", "unknown option --open"},
        {{"run.cdm", "-platform"}, 2, "", "unknown option -platform"},
    };
    for (const Case& c : cases) {
        const Outcome r = TarselIP(c.args, folder, true);
        EXPECT_EQ(r.Status, c.status) << c.err;
        EXPECT_TRUE(Contains(r.Out, c.out)) << r.Out;
        EXPECT_TRUE(Contains(r.Err, c.err)) << r.Err;
    }
    EXPECT_TRUE(folder.FileNames().empty());
}

TEST(TarselIPBatch, WritesBothPicturesBesideEachFileTheSameEveryTime)
{
    test::ScratchFolder folder;
    fs::create_directory(folder.Path() / "a.b");
    test::WriteCdmFile(folder / "a.b/run", test::SyntheticRun());
    std::vector<std::vector<std::uint8_t>> pictures;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--batch", "a.b/run"}, {"--batch", "a.b/run"}, {"--batch", "--wulff", "a.b/run"}}) {
        const Outcome r = TarselIP(args, folder);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        EXPECT_TRUE(Contains(r.Out, "run_hue.bmp")) << r.Out;
        pictures.push_back(test::ReadBytes(folder / "a.b/run_hue.bmp"));
        pictures.push_back(test::ReadBytes(folder / "a.b/run_sat.bmp"));
    }
    EXPECT_EQ(pictures[0], pictures[2]);
    EXPECT_EQ(pictures[1], pictures[3]);
    EXPECT_NE(pictures[0], pictures[4]);
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_EQ(folder.FileNames(), std::vector<std::string>{"a.b"});
}

TEST(TarselIPBatch, EachFailingFileIsToldAndTheOthersStillDrawn)
{
    test::ScratchFolder folder;
    test::WriteTextFile(folder / "bad.cdm", "1 2 3 4 5 6\r\n1 2 3 4 5 six\r\n");
    test::WriteCdmFile(folder / "flat.cdm", {{1, 2, 3, 4, 5, 7}});
    test::WriteCdmFile(folder / "good.cdm", {{1, 2, 3, 4, 5, 0}, {100, 20, 300, 40, 9, 8}});
    const Outcome r = TarselIP({"--batch", "bad.cdm", "absent.cdm", "flat.cdm", "good.cdm"}, folder);
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(Contains(r.Err, "bad.cdm: Format error at line #2\n")) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "absent.cdm: File ")) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "fitness range of the saturation scale is empty")) << r.Err;
    EXPECT_FALSE(Contains(r.Err, "good.cdm")) << r.Err;
    EXPECT_EQ(folder.FileNames(),
              (std::vector<std::string>{"bad.cdm", "flat.cdm", "good.cdm", "good_hue.bmp", "good_sat.bmp"}));
}

// A copy of TarselIP in a folder of its own, with the templates given.
class LoneTarselIP : public ::testing::Test {
protected:
    test::ScratchFolder programFolder, dataFolder;
    std::string program = programFolder / "TarselIP";

    void SetUp() override
    {
        fs::copy_file(TARSEL_IP_EXECUTABLE, program);
        fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
        test::WriteCdmFile(dataFolder / "run.cdm", {{1, 2, 3, 4, 5, 0}, {100, 20, 300, 40, 9, 8}});
    }
    void AddTemplate(const char* name)
    {
        fs::copy_file(std::string(TARSEL_TEMPLATES_DIR) + "/" + name, programFolder / name);
    }
    Outcome Batch() { return Execute(program, {"--batch", "run.cdm"}, dataFolder); }
};

TEST_F(LoneTarselIP, FindsTheTemplatesInItsOwnFolder)
{
    AddTemplate("RBW.bmp");
    AddTemplate("GRY.bmp");
    const Outcome r = Batch();
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(dataFolder.FileNames(), (std::vector<std::string>{"run.cdm", "run_hue.bmp", "run_sat.bmp"}));
}

TEST_F(LoneTarselIP, MissingTemplates)
{
    Outcome r = Batch();
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "run.cdm: File RBW.bmp not found.\n");
    EXPECT_EQ(dataFolder.FileNames(), std::vector<std::string>{"run.cdm"});

    AddTemplate("RBW.bmp");
    r = Batch();
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "run.cdm: File GRY.bmp not found.\n");
    EXPECT_EQ(dataFolder.FileNames(), (std::vector<std::string>{"run.cdm", "run_hue.bmp"}));
}

TEST_F(LoneTarselIP, MalformedTemplateIsNamedAndNothingWritten)
{
    test::WriteTextFile(programFolder / "RBW.bmp", "BM");
    AddTemplate("GRY.bmp");
    const Outcome r = Batch();
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(Contains(r.Err, (programFolder / "RBW.bmp") + " is not a bitmap")) << r.Err;
    EXPECT_EQ(dataFolder.FileNames(), std::vector<std::string>{"run.cdm"});
}

TEST_F(LoneTarselIP, UnwritablePictureIsToldAndLeavesNoPartialFile)
{
    AddTemplate("RBW.bmp");
    AddTemplate("GRY.bmp");
    fs::create_directory(dataFolder.Path() / "run_sat.bmp");
    const Outcome r = Batch();
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(Contains(r.Err, "run_sat.bmp could not be written")) << r.Err;
    EXPECT_EQ(dataFolder.FileNames(), (std::vector<std::string>{"run.cdm", "run_hue.bmp", "run_sat.bmp"}));
    EXPECT_TRUE(fs::is_empty(dataFolder.Path() / "run_sat.bmp"));
}

} // namespace
