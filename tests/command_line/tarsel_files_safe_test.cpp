// The real Tarsel program's outputs when two runs write one name at once,
// and when a signal ends a run: never a file replaced without --force,
// never a temporary file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TarselFilesSafe : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tarsel-files-safe-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        work = folder / "work";
        fs::create_directories(work);
        fs::copy_file(TARSEL_EXAMPLE_DATA, work / "a.fdt");
        // Another data set, whose outputs differ from the first's: its
        // first 20 data.
        std::ifstream in(TARSEL_EXAMPLE_DATA);
        std::ofstream b(work / "b.fdt");
        std::string line;
        for (int k = 0; k < 20 && std::getline(in, line); ++k)
            b << line << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // The program started in the work folder with args, its standard
    // output and error into the files out and err beside it; prepare runs
    // in the child just before it becomes the program.
    pid_t start(const std::vector<std::string>& args, const std::string& name,
                const std::function<void()>& prepare = {}) const
    {
        std::vector<std::string> words{TARSEL_EXECUTABLE};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        const std::string out = (folder / (name + ".out")).string(), err = (folder / (name + ".err")).string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int in_fd = ::open("/dev/null", O_RDONLY);
            const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (::chdir(work.c_str()) != 0 || in_fd < 0 || out_fd < 0 || err_fd < 0 || ::dup2(in_fd, 0) < 0 ||
                ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0)
                ::_exit(127);
            // A signal whose default action dumps a core dumps none here.
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            if (prepare)
                prepare();
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    std::string error_of(const std::string& name) const { return contents(folder / (name + ".err")); }

    // The temporary files in the work folder and its folders.
    int temporaries() const
    {
        int n = 0;
        for (const auto& e : fs::recursive_directory_iterator(work))
            n += e.path().filename().string().rfind(".tarsel-", 0) == 0;
        return n;
    }

    fs::path folder, work;
};

// How a process ended: its wait status, or -1 when it ran on past the time
// given, in which case it is killed.
int wait_for(pid_t pid, std::chrono::milliseconds limit = 30s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(1ms);
    }
    return status;
}

int exit_status(int status)
{
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two runs started together, each writing one output under the same name
// (the JSON report, or the result file), a hundred times: in every race one
// run puts its file in place and exits 0, the other finds it there, says so
// in one line naming it and exits 1, and the file is the winner's whole
// output, byte for byte as the run gives it alone. No temporary file stays.
// The two kinds of race run side by side, on names of their own.
TEST_F(TarselFilesSafe, TwoRunsWritingOneNameAtOnce)
{
    struct Race {
        std::string shared; // the output both runs write
        std::vector<std::string> args[2];
        std::string alone[2]; // the shared output of each run alone
    };
    const std::vector<std::string> common{"-q", "--bootstrap", "0"};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), common.begin(), common.end());
        return args;
    };
    Race races[] = {
        {"r.json",
         {with({"-o", "a.cdm", "--json", "r.json", "a.fdt"}), with({"-o", "b.cdm", "--json", "r.json", "b.fdt"})},
         {}},
        {"r.cdm", {with({"-o", "r.cdm", "a.fdt"}), with({"-o", "r.cdm", "b.fdt"})}, {}},
    };
    const auto clear_outputs = [&] {
        for (const char* name : {"a.cdm", "b.cdm", "r.cdm", "r.json"})
            fs::remove(work / name);
    };
    for (Race& race : races)
        for (int k = 0; k < 2; ++k) {
            clear_outputs();
            ASSERT_EQ(exit_status(wait_for(start(race.args[k], "alone"))), 0) << error_of("alone");
            race.alone[k] = contents(work / race.shared);
        }
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        clear_outputs();
        pid_t runs[2][2];
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 2; ++k)
                runs[r][k] = start(races[r].args[k], races[r].shared + "ab"[k]);
        for (int r = 0; r < 2; ++r) {
            const Race& race = races[r];
            SCOPED_TRACE(race.shared);
            const int status[2] = {exit_status(wait_for(runs[r][0])), exit_status(wait_for(runs[r][1]))};
            const std::string err[2] = {error_of(race.shared + "a"), error_of(race.shared + "b")};
            if (!((status[0] == 0 && status[1] == 1) || (status[0] == 1 && status[1] == 0))) {
                ADD_FAILURE() << "not one winner: " << status[0] << " " << err[0] << "\n" << status[1] << " " << err[1];
                continue;
            }
            const int winner = status[0] == 0 ? 0 : 1, loser = 1 - winner;
            EXPECT_EQ(err[winner], "");
            const std::string line = "Tarsel: " + race.shared;
            EXPECT_TRUE(err[loser] == line + " exists; --force replaces it\n" ||
                        err[loser] == line + " was made while this run went on; --force replaces it\n")
                << err[loser];
            EXPECT_TRUE(contents(work / race.shared) == race.alone[winner]) << "the winner is "
                                                                            << "ab"[winner];
        }
        EXPECT_EQ(temporaries(), 0);
    }
}

// An output made by someone else while the run goes on, before the run
// puts its own there. The outputs are put in place in a fixed order: the
// result file, the JSON report, the CSV, the converted data, the figures
// (net, poles, mohr, misfit). The first that finds a file in its place ends
// the run with one line naming it and status 1: the outputs before it stay,
// the file made meanwhile is untouched, and none after it is written. With
// --force the run replaces it.
TEST_F(TarselFilesSafe, OutputMadeWhileTheRunGoesOn)
{
    struct Case {
        std::string made;  // the file made meanwhile
        std::string after; // once this output of the run is in place
        bool force;
        std::vector<std::string> kept; // the run's outputs then in place
    };
    const std::vector<std::string> all{"r.cdm",          "r.json",           "r.csv",           "conv/a.fdt",
                                       "figs/a_net.png", "figs/a_poles.png", "figs/a_mohr.png", "figs/a_misfit.png"};
    const Case cases[] = {
        {"r.json", "r.cdm", false, {"r.cdm"}},
        {"r.csv", "r.cdm", false, {"r.cdm", "r.json"}},
        {"conv/a.fdt", "r.cdm", false, {"r.cdm", "r.json", "r.csv"}},
        {"figs/a_mohr.png",
         "figs/a_net.png",
         false,
         {"r.cdm", "r.json", "r.csv", "conv/a.fdt", "figs/a_net.png", "figs/a_poles.png"}},
        {"r.csv", "r.cdm", true, {"r.cdm", "r.json", "r.csv", "conv/a.fdt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made + (c.force ? " with --force" : ""));
        for (const char* name : {"r.cdm", "r.json", "r.csv", "conv", "figs"})
            fs::remove_all(work / name);
        // The resamples keep the run on for a while after its result file;
        // the figures take a while each.
        std::vector<std::string> args{"-q",     "--bootstrap", "1000",  "-o",        "r.cdm", "--json",
                                      "r.json", "--faults",    "r.csv", "--convert", "conv",  "a.fdt"};
        if (c.made.rfind("figs/", 0) == 0) {
            args[2] = "0";
            args.insert(args.end() - 1, {"--plots", "figs"});
        }
        if (c.force)
            args.insert(args.begin(), "--force");
        const pid_t pid = start(args, "run");
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end && !fs::exists(work / c.after))
            std::this_thread::sleep_for(1ms);
        fs::create_directories((work / c.made).parent_path());
        std::ofstream(work / c.made) << "another run's";
        const int status = exit_status(wait_for(pid));
        if (c.force) {
            EXPECT_EQ(status, 0) << error_of("run");
            EXPECT_EQ(error_of("run"), "");
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(error_of("run"), "Tarsel: " + c.made + " was made while this run went on; --force replaces it\n");
            EXPECT_EQ(contents(work / c.made), "another run's");
        }
        for (const std::string& name : all) {
            if (name == c.made && !c.force)
                continue;
            const bool kept = std::find(c.kept.begin(), c.kept.end(), name) != c.kept.end();
            EXPECT_EQ(fs::exists(work / name), kept) << name;
            if (kept) {
                EXPECT_NE(contents(work / name), "another run's") << name;
            }
        }
        EXPECT_EQ(temporaries(), 0);
    }
}

// A run ended by a signal whose default action ends the process removes
// its temporary files first and then ends by that signal, as the shell
// that sent it expects: a reader of its messages gone (SIGPIPE), its limit
// of processor time (SIGXCPU), a timer, a script's own signals, Ctrl+\ and
// a real-time signal, each while the outputs are being made.
TEST_F(TarselFilesSafe, SignalsRemoveTheTemporaryFiles)
{
    // Strikes where dip directions belong: most data are warned of on
    // standard error, as soon as they are read.
    {
        std::ifstream in(work / "a.fdt");
        std::ofstream wrong(work / "w.fdt");
        double dip_direction, dip, azimuth, plunge;
        std::string sense;
        while (in >> dip_direction >> dip >> azimuth >> plunge >> sense)
            wrong << dip_direction - 90.0 << " " << dip << " " << azimuth << " " << plunge << " " << sense << "\n";
    }
    enum class How { closed_error_pipe, processor_time_limit, sent };
    struct Case {
        int signal_number;
        How how;
    };
    const Case cases[] = {
        {SIGPIPE, How::closed_error_pipe},
        {SIGXCPU, How::processor_time_limit},
        {SIGALRM, How::sent},
        {SIGUSR1, How::sent},
        {SIGUSR2, How::sent},
        {SIGQUIT, How::sent},
        {SIGTERM, How::sent},
        {SIGRTMIN + 2, How::sent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal_number));
        fs::remove_all(work / "out");
        // A run far longer than the test: a million resamples.
        const std::vector<std::string> args{"-q",     "--bootstrap", "1000000",  "-o",        "out/w.cdm",
                                            "--json", "out/w.json",  "--faults", "out/w.csv", "w.fdt"};
        fs::create_directory(work / "out");
        std::function<void()> prepare;
        if (c.how == How::closed_error_pipe)
            prepare = [] {
                int ends[2];
                if (::pipe(ends) != 0 || ::dup2(ends[1], 2) < 0)
                    ::_exit(127);
                ::close(ends[0]);
                ::close(ends[1]);
            };
        if (c.how == How::processor_time_limit)
            prepare = [] {
                rlimit cpu{};
                ::getrlimit(RLIMIT_CPU, &cpu);
                cpu.rlim_cur = 1;
                ::setrlimit(RLIMIT_CPU, &cpu);
            };
        const pid_t pid = start(args, "run", prepare);
        if (c.how == How::sent) {
            // Sent while the outputs are being made: once their temporary
            // files are there.
            const auto end = std::chrono::steady_clock::now() + 20s;
            while (std::chrono::steady_clock::now() < end) {
                int n = 0;
                for (const auto& e : fs::directory_iterator(work / "out"))
                    n += e.path().filename().string().rfind(".tarsel-", 0) == 0;
                if (n >= 2)
                    break;
                std::this_thread::sleep_for(1ms);
            }
            ::kill(pid, c.signal_number);
        }
        const int status = wait_for(pid);
        ASSERT_TRUE(status >= 0 && WIFSIGNALED(status)) << status << " " << error_of("run");
        EXPECT_EQ(WTERMSIG(status), c.signal_number) << strsignal(WTERMSIG(status));
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(work / "out"))
            if (e.path().filename().string().rfind(".tarsel-", 0) == 0)
                left.push_back(e.path().filename().string());
        EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
        EXPECT_FALSE(fs::exists(work / "out" / "w.json"));
    }
}

// Signals the caller ignores stay ignored, as nohup makes a closed terminal
// harmless: the run goes on through them, and a signal it does not ignore
// still removes its temporary files.
TEST_F(TarselFilesSafe, SignalsIgnoredByTheCallerStayIgnored)
{
    const pid_t pid = start({"-q", "--bootstrap", "1000000", "--json", "a.json", "a.fdt"}, "run", [] {
        std::signal(SIGHUP, SIG_IGN);
        std::signal(SIGUSR1, SIG_IGN);
    });
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end && temporaries() == 0)
        std::this_thread::sleep_for(1ms);
    ASSERT_GE(temporaries(), 1);
    ::kill(pid, SIGHUP);
    ::kill(pid, SIGUSR1);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the run ended";
    ::kill(pid, SIGTERM);
    const int status = wait_for(pid);
    ASSERT_TRUE(status >= 0 && WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(temporaries(), 0);
}

} // namespace
