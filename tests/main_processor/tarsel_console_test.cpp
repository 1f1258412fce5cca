// The real Tarsel program, driven through its standard input as a user or a
// script would drive it; its console text is compared byte for byte.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ConsoleRun {
    std::string output; // the console text on standard output
    std::string errors; // standard error
    int status = -1;
};

std::string contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

const std::string banner = "\n\n\n"
                           "   The Main Processor for Tarsel Method\n"
                           "\n"
                           "   Written by the Tarsel developers\n"
                           "   Structural Geology Toolkit Project\n"
                           "   Free software for field geologists\n"
                           "\n";

const std::string menu = "\n   Select a weight function\n\n"
                         "       1 : cosine                                  \n"
                         "       2 : linear                                  \n"
                         "       3 : tangent                                 \n"
                         "       4 : hyperbolic tangent                      \n"
                         "\n   ID number of the function = ";

const std::string progress = "\n"
                             "   * Initialization     *\n"
                             "   * Estimating Fitness *\n"
                             "   * Sorting            *\n"
                             "   * Saving Results     *\n";

const std::string cancelled = " No data file specified --- Execution terminated.\n";

std::string report(const std::string& routine, const std::string& message_line)
{
    return "\n   Error in the subprogram " + routine + "\n " + message_line +
           "\n   Execution terminated.\n Press Enter to continue.";
}

class TarselConsole : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tarsel-console-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        data = (folder / "field.fdt").string();
        result = (folder / "field.cdm").string();
        fs::copy_file(TARSEL_EXAMPLE_DATA, data);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs Tarsel in the test folder with the replies on its standard input;
    // `prefix` goes before the program in the shell command.
    ConsoleRun run(const std::string& replies, const std::string& prefix = "") const
    {
        const fs::path in = folder / "replies.txt", out = folder / "console.txt", err = folder / "errors.txt";
        write_file(in, replies);
        const std::string command = "cd '" + folder.string() + "' && " + prefix + "'" + TARSEL_EXECUTABLE + "' < '" +
                                    in.string() + "' > '" + out.string() + "' 2> '" + err.string() + "'";
        ConsoleRun r;
        const int raw = std::system(command.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.output = contents(out);
        r.errors = contents(err);
        fs::remove(in);
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    std::string choices(const std::string& data_reply, const std::string& proposed,
                        const std::string& result_reply) const
    {
        return banner + "   Fault-slip data file: " + data_reply + "\n" + "   CDM result file [" + proposed +
               "]: " + result_reply + "\n";
    }
    std::string echo(const std::string& d, const std::string& r) const
    {
        return "   Load fault-slip data from the file \n     " + d + "\n   Save results to the file \n     " + r + "\n";
    }

    fs::path folder;
    std::string data, result;
};

TEST_F(TarselConsole, FullRunOverAnExistingResultFile)
{
    write_file(result, "old");
    const ConsoleRun r = run(data + "\n" + result + "\nyes\n2\n");
    const std::string expected = choices(data, result, result) + "   Specified file to save already exists. \n" +
                                 "  Do you really want to rewrite it?  < y / n > yes\n" + echo(data, result) + menu +
                                 "2\n" + "   Weight function = linear" + std::string(34, ' ') + "\n" + progress;
    EXPECT_EQ(r.output, expected);
    EXPECT_EQ(r.status, 0);
    const std::string text = contents(result);
    ASSERT_EQ(text.size(), 1544400u);
    EXPECT_EQ(text.substr(16, 10), "       0\r\n");
    long previous = -1;
    for (std::size_t k = 0; k < 59400; ++k) {
        const long fitness = std::stol(text.substr(k * 26 + 16, 8));
        ASSERT_GE(fitness, previous) << "line " << k + 1;
        previous = fitness;
    }
    EXPECT_GT(previous, 0);
    EXPECT_LE(previous, 200 * 38);
}

// The example's result files for the four weight functions, byte for byte.
TEST_F(TarselConsole, ExampleMatchesTheGoldenResultFiles)
{
    for (int w = 1; w <= 4; ++w) {
        fs::remove(result);
        const ConsoleRun r = run(data + "\n" + result + "\n" + std::to_string(w) + "\n");
        ASSERT_EQ(r.status, 0);
        const std::string golden = std::string(TARSEL_GOLDEN_DIR) + "/TYM_weight" + std::to_string(w) + ".cdm.gz";
        const std::string compare = "gzip -dc '" + golden + "' | cmp -s - '" + result + "'";
        EXPECT_EQ(std::system(compare.c_str()), 0) << "weight function " << w;
    }
}

// The example with each line ended by a lone CR (older Macintosh
// programs), by CR LF, or by a mixture of the three: the same dialogue and
// the same result file, byte for byte.
TEST_F(TarselConsole, EveryLineEndOfTheDataFile)
{
    const std::string example = contents(TARSEL_EXAMPLE_DATA);
    const ConsoleRun reference = run(data + "\n" + result + "\n2\n");
    ASSERT_EQ(reference.status, 0);
    const std::string golden = std::string(TARSEL_GOLDEN_DIR) + "/TYM_weight2.cdm.gz";
    const std::vector<std::vector<std::string>> endings = {{"\r"}, {"\r\n"}, {"\r", "\n", "\r\n"}};
    for (const std::vector<std::string>& ends : endings) {
        std::string text;
        std::size_t k = 0;
        for (const char c : example)
            text += c == '\n' ? ends[k++ % ends.size()] : std::string(1, c);
        SCOPED_TRACE(testing::PrintToString(text.substr(0, 40)));
        write_file(data, text);
        fs::remove(result);
        const ConsoleRun r = run(data + "\n" + result + "\n2\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, reference.output);
        EXPECT_EQ(std::system(("gzip -dc '" + golden + "' | cmp -s - '" + result + "'").c_str()), 0);
    }
}

TEST_F(TarselConsole, RelativeNamesDefaultExtensionAndNewResultFile)
{
    // Relative names are taken in the current folder; "out" gets ".txt".
    const ConsoleRun r = run("  field.fdt  \nout\n\n1\n");
    const std::string out = (folder / "out.txt").string();
    EXPECT_EQ(r.output, choices("  field.fdt  ", result, "out") + echo(data, out) + menu + "\n1\n" +
                            "   Weight function = cosine" + std::string(34, ' ') + "\n" + progress);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fs::file_size(out), 1544400u);
}

TEST_F(TarselConsole, ResultFolderMustExist)
{
    const ConsoleRun r = run(data + "\nmissing/run.cdm\n" + result + "\n4\n");
    const std::string missing = (folder / "missing").string();
    EXPECT_EQ(r.output, choices(data, result, "missing/run.cdm") + " The folder " + missing +
                            " does not exist; type another name.\n" + "   CDM result file [" + result + "]: " + result +
                            "\n" + echo(data, result) + menu + "4\n" + "   Weight function = " + "hyperbolic tangent" +
                            std::string(22, ' ') + "\n" + progress);
    EXPECT_EQ(r.status, 0);
}

TEST_F(TarselConsole, StopsBeforeTheRun)
{
    write_file(result, "old");
    struct Case {
        const char* name;
        std::string replies;
        std::string output_tail; // after the banner
        int status;
    };
    const std::string asked = "   Specified file to save already exists. \n"
                              "  Do you really want to rewrite it?  < y / n > ";
    const std::string data_prompt = "   Fault-slip data file: ";
    const std::string result_prompt = "   CDM result file [" + result + "]: ";
    const std::string absent = (folder / "absent.fdt").string();
    const std::string absent_result = (folder / "absent.cdm").string();
    const Case cases[] = {
        {"empty data reply", "\n", data_prompt + "\n" + cancelled, 0},
        {"no input at all", "", data_prompt + cancelled, 0},
        {"end of input at the result", data + "\n", data_prompt + data + "\n" + result_prompt + cancelled, 0},
        {"data file not found", "absent.fdt\n" + result + "\n",
         data_prompt + "absent.fdt\n" + "   CDM result file [" + absent_result + "]: " + result + "\n" +
             "   Specified data file not found --- Execution terminated.\n",
         1},
        {"overwrite refused", data + "\n" + result + "\nn\n",
         data_prompt + data + "\n" + result_prompt + result + "\n" + asked + "n\n", 0},
        {"overwrite answered no", data + "\n" + result + "\nno\n",
         data_prompt + data + "\n" + result_prompt + result + "\n" + asked + "no\n", 0},
        {"overwrite answered x", data + "\n" + result + "\nx\n",
         data_prompt + data + "\n" + result_prompt + result + "\n" + asked + "x\n", 0},
        {"overwrite with a lone comma", data + "\n" + result + "\n,\n",
         data_prompt + data + "\n" + result_prompt + result + "\n" + asked + ",\n", 0},
        {"end of input at the overwrite question", data + "\n" + result + "\n",
         data_prompt + data + "\n" + result_prompt + result + "\n" + asked, 0},
    };
    for (const Case& c : cases) {
        const ConsoleRun r = run(c.replies);
        EXPECT_EQ(r.output, banner + c.output_tail) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(contents(result), "old") << c.name;
    }
}

TEST_F(TarselConsole, OverwriteQuestionSkipsEmptyLines)
{
    write_file(result, "old");
    const ConsoleRun r = run(data + "\n" + result + "\n\n  Y\n3\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("< y / n > \n  Y\n"), std::string::npos);
    EXPECT_EQ(fs::file_size(result), 1544400u);
}

TEST_F(TarselConsole, FatalErrorReports)
{
    struct Case {
        const char* name;
        std::string data_text; // empty: the bundled example
        std::string weight_reply;
        bool initialized; // the report follows the Initialization line
        std::string routine, message_line;
    };
    std::string too_many;
    for (int i = 0; i < 32768; ++i)
        too_many += "1 2 3 4 N\n";
    const Case cases[] = {
        // A line too long is reported by its line, not a datum's ordinal.
        {"line too long", "1 2 3 4 N\n\n" + std::string(70000, '1') + " 2 3 4 N\n", "2", true, "read_data_file",
         "  Line longer than 65536 characters at line number         3"},
        {"more data than the limit", too_many, "2", true, "read_data_file",
         "  More data than the limit of 32767 in the file"},
        {"bad weight reply", "", "5", false, "determine_weightfunc", "  Invalid number of weight function specified"},
        {"weight reply a letter", "", "b", false, "determine_weightfunc",
         "  Invalid number of weight function specified"},
        {"header line", "dipdir dip trend plunge sense\n1 2 3 4 N\n", "2", true, "read_data_file",
         "  Invalid data at line number         1"},
        {"bad sense", "1 2 3 4 N\n1 2 3 4 N\n1 2 3 4 x\n", "2", true, "read_data_file",
         "  Invalid sense in the line number         3"},
        {"value that does not convert", "1 2 3 4 N\n1 2 3 4 N\n1 2 3 4 N\n1 2 3 4 N\n1 2 3 a N\n", "2", true,
         "read_data_file", "  Invalid data at line number         5"},
        {"truncated last datum", "1 2 3 4 N\r\n1 2 3 4 N\r\n1 2\r\n", "2", true, "read_data_file",
         "  Invalid data at line number         3"},
        {"empty line after the data", "1 2 3 4 N\n\n", "2", true, "read_data_file",
         "  Invalid data at line number         2"},
        {"CR-ended lines", "1 2 3 4 N\r1 2 3 4 N\r1 2 3 4 x\r", "2", true, "read_data_file",
         "  Invalid sense in the line number         3"},
    };
    write_file(result, "old");
    for (const Case& c : cases) {
        if (!c.data_text.empty())
            write_file(data, c.data_text);
        const ConsoleRun r = run(data + "\n" + result + "\ny\n" + c.weight_reply + "\n");
        std::string tail = menu + c.weight_reply + "\n";
        if (c.initialized)
            tail += "   Weight function = linear" + std::string(34, ' ') + "\n\n   * Initialization     *\n";
        const std::string expected_end = tail + report(c.routine, c.message_line);
        ASSERT_GE(r.output.size(), expected_end.size()) << c.name;
        EXPECT_EQ(r.output.substr(r.output.size() - expected_end.size()), expected_end) << c.name;
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_EQ(contents(result), "old") << c.name;
    }
}

TEST_F(TarselConsole, ReportPausesUntilAnEmptyLine)
{
    const ConsoleRun r = run(data + "\n" + result + "\n0\nnot yet\n\nnever read\n");
    EXPECT_NE(r.status, 0);
    const std::string end =
        report("determine_weightfunc", "  Invalid number of weight function specified") + "not yet\n\n";
    ASSERT_GE(r.output.size(), end.size());
    EXPECT_EQ(r.output.substr(r.output.size() - end.size()), end);
}

// A file-size limit makes the disk "full" halfway through the result: the
// write fails (the program does not let the limit's signal kill it) and is
// reported like any other.
TEST_F(TarselConsole, UnwritableResultKeepsTheOldFile)
{
    write_file(result, "old");
    const ConsoleRun r = run(data + "\n" + result + "\ny\n2\n", "ulimit -f 200; ");
    const std::string end = progress + report("CDM_save_results", "  File I/O error");
    ASSERT_GE(r.output.size(), end.size()) << r.output;
    EXPECT_EQ(r.output.substr(r.output.size() - end.size()), end);
    EXPECT_EQ(r.status, 1);
    // The system's reason goes beside the report, naming the file.
    EXPECT_EQ(r.errors, "File " + result + " could not be written: File too large.\n");
    EXPECT_EQ(contents(result), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

// A folder that takes no new file is told as soon as the result file is
// chosen, not after the run. Run by an unprivileged user: root may write
// anywhere.
TEST_F(TarselConsole, UnwritableFolderIsToldBeforeTheRun)
{
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    fs::permissions(folder, fs::perms::all);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string target = (locked / "run.cdm").string();
    const std::string unprivileged = ::geteuid() == 0 ? "exec setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const ConsoleRun r = run(data + "\n" + target + "\n2\n", unprivileged);
    // The reply meant for the weight function is read by the pause.
    EXPECT_EQ(r.output, choices(data, result, target) + report("CDM_save_results", "  File I/O error") + "2\n");
    EXPECT_EQ(r.errors, "File " + target + " could not be written: Permission denied.\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::is_empty(locked));
}

// Memory running out anywhere in the run, as a memory limit makes it: the
// report of the stage where it happened (or, with enough memory, the
// result), status 1, the old file intact and no temporary file left. The
// sanitizers reserve memory of their own, so only the plain build runs it.
TEST_F(TarselConsole, MemoryRunningOutIsReportedCleanly)
{
#ifdef TARSEL_SANITIZED
    GTEST_SKIP() << "memory limits do not apply under the sanitizers";
#endif
    int reports = 0;
    for (int limit = 8000; limit <= 60000; limit += 4000) {
        SCOPED_TRACE(limit);
        write_file(result, "old");
        const ConsoleRun r = run(data + "\n" + result + "\ny\n2\n", "ulimit -v " + std::to_string(limit) + "; ");
        if (r.status == 0) {
            EXPECT_EQ(fs::file_size(result), 1544400u);
        } else if (r.status == 127) {
            // The lowest limits leave no room to load the program's libraries
            // (the figures' cairo among them): the system says so, and the
            // program never ran.
            EXPECT_NE(r.errors.find("error while loading shared libraries"), std::string::npos) << r.errors;
            EXPECT_EQ(contents(result), "old");
        } else {
            EXPECT_EQ(r.status, 1) << r.output << r.errors;
            EXPECT_NE(r.output.find("   Memory allocation error\n   Execution terminated.\n"), std::string::npos)
                << r.output << r.errors;
            EXPECT_EQ(contents(result), "old");
            ++reports;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    }
    EXPECT_GT(reports, 0) << "no limit made the memory run out";
}

// Interrupted while its temporary file exists (from the choice of the
// result file to its rename), the program removes it and ends by the same
// signal, as a shell expects; the old file stays.
TEST_F(TarselConsole, InterruptedRunLeavesNoTemporaryFile)
{
    // Enough data that the run lasts a while.
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += contents(data);
    write_file(data, many);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        write_file(result, "old");
        write_file(folder / "replies.txt", data + "\n" + result + "\ny\n2\n");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::freopen((folder / "replies.txt").c_str(), "r", stdin);
            ::freopen("/dev/null", "w", stdout);
            ::execl(TARSEL_EXECUTABLE, TARSEL_EXECUTABLE, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto temporary_exists = [&] {
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().filename().string().rfind(".tarsel-", 0) == 0)
                    return true;
            return false;
        };
        for (int i = 0; i < 10000 && !temporary_exists(); ++i)
            ::usleep(500);
        ::kill(child, signal_number);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal";
        EXPECT_EQ(WTERMSIG(status), signal_number);
        EXPECT_FALSE(temporary_exists());
        EXPECT_EQ(contents(result), "old");
    }
}

TEST_F(TarselConsole, EmptyDataFileListsTheGridWithFitnessZero)
{
    write_file(data, "");
    const ConsoleRun r = run(data + "\n" + result + "\n2\n");
    EXPECT_EQ(r.status, 0);
    const std::string text = contents(result);
    ASSERT_EQ(text.size(), 1544400u);
    for (std::size_t k = 0; k < 59400; ++k)
        ASSERT_EQ(text.substr(k * 26 + 16, 10), "       0\r\n") << k + 1;
    // The grid keeps the order of generation: the ratio runs 0 to 10 first.
    for (std::size_t k = 0; k < 22; ++k)
        ASSERT_EQ(std::stoi(text.substr(k * 26 + 13, 3)), int(k % 11));
}

// The results never replace the data: the name proposed is the data file's
// with .cdm, and the data file itself, under its own name or a link's, is
// refused with the reason and asked for again.
TEST_F(TarselConsole, TheResultNeverReplacesTheDataFile)
{
    const std::string link = (folder / "link.fdt").string();
    fs::create_symlink(data, link);
    const std::string before = contents(data);
    const ConsoleRun r = run(data + "\n" + data + "\n" + link + "\n\n2\n");
    const std::string prompt = "   CDM result file [" + result + "]: ";
    EXPECT_EQ(r.output, choices(data, result, data) + " " + data +
                            " is the data file; type another name for the results.\n" + prompt + link + "\n" + " " +
                            link + " is the data file; type another name for the results.\n" + prompt + "\n" +
                            echo(data, result) + menu + "2\n" + "   Weight function = linear" + std::string(34, ' ') +
                            "\n" + progress);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(contents(data), before);
    EXPECT_EQ(fs::file_size(result), 1544400u);
}

// A name longer than 300 characters is refused and asked for again, never
// cut (a cut name may be another file's).
TEST_F(TarselConsole, LongNamesAreRefused)
{
    fs::path deep = folder;
    while (deep.string().size() < 260)
        deep /= "abcdefghij";
    fs::create_directories(deep);
    const std::string typed = (deep / (std::string(340 - deep.string().size(), 'r') + ".cdm")).string();
    const std::string exactly = (deep / (std::string(300 - deep.string().size() - 5, 's') + ".cdm")).string();
    ASSERT_EQ(exactly.size(), 300u);
    const ConsoleRun r = run(data + "\n" + typed + "\n" + exactly + "\n2\n");
    EXPECT_NE(r.output.find(typed + "\n The name has more than 300 characters; type a shorter one.\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("   Save results to the file \n     " + exactly + "\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fs::file_size(exactly), 1544400u);
    EXPECT_FALSE(fs::exists(typed.substr(0, 300)));
}

} // namespace
