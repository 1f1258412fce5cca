#include "common/atomic_file.h"

#include "common/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tarsel {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tarsel-atomic-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        target = (folder / "result.cdm").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(folder))
            n.push_back(e.path().filename().string());
        return n;
    }

    fs::path folder;
    std::string target;
};

TEST_F(AtomicFileTest, ReplacesTheOldFileAndKeepsItsPermissions)
{
    std::ofstream(target) << "old and longer than the new content";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    write_file_atomically(target, "new", 3);
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(names(), std::vector<std::string>{"result.cdm"});
}

TEST_F(AtomicFileTest, NewFileGetsTheUsualPermissions)
{
    const mode_t mask = ::umask(022);
    write_file_atomically(target, "new", 3);
    ::umask(mask);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0644));
}

// Writes at offsets may come in any order, as the result file's two halves do.
TEST_F(AtomicFileTest, WritesAtOffsetsAndInSequence)
{
    AtomicFile file(target);
    file.write_at("world", 5, 6);
    file.write_at("hello ", 6, 0);
    file.commit();
    EXPECT_EQ(contents(target), "hello world");
}

// A name of 255 characters, the longest a file system takes: the temporary
// file's own name stays short, so it can be written.
TEST_F(AtomicFileTest, LongestNameIsWritten)
{
    const std::string name = (folder / std::string(255, 'n')).string();
    write_file_atomically(name, "new", 3);
    EXPECT_EQ(contents(name), "new");
    EXPECT_EQ(names().size(), 1u);
}

TEST_F(AtomicFileTest, RefusesFoldersAndMissingFolders)
{
    fs::create_directory(folder / "a-folder");
    for (const fs::path& t : {folder / "a-folder", folder / "missing" / "result.cdm"}) {
        try {
            write_file_atomically(t.string(), "new", 3);
            ADD_FAILURE() << t << " was written";
        } catch (const Error& e) {
            EXPECT_EQ(e.message.rfind("File " + t.string() + " could not be written: ", 0), 0u) << e.message;
            EXPECT_EQ(e.kind, ErrorKind::file_unwritable);
        }
    }
    EXPECT_EQ(names(), std::vector<std::string>{"a-folder"});
}

// A file its owner made read-only is not replaced. Run by an unprivileged
// user (root may write anything): the test drops to one when it runs as
// root.
TEST_F(AtomicFileTest, ReadOnlyFileIsNotReplaced)
{
    std::ofstream(target) << "old";
    fs::permissions(folder, fs::perms::all);
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(5);
        try {
            write_file_atomically(target, "new", 3);
        } catch (const Error& e) {
            ::_exit(e.message == "File " + target + " could not be written: Permission denied." ? 3 : 4);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"result.cdm"});
}

// Each call of the write made to fail in turn, as a full disk, a failing
// medium or a rename across a broken mount would: the old file stays as it
// was, no temporary file is left, and the error names the file and the
// system's reason.
int failing_call = 0;

TEST_F(AtomicFileTest, AnyFailedCallLeavesTheOldFileAndNoTemporaryFile)
{
    struct Case {
        const char* call;
        int error_number;
        const char* reason;
    };
    const Case cases[] = {
        {"make_temporary", EACCES, "Permission denied"},
        {"write_at", ENOSPC, "No space left on device"},
        {"write_at", EIO, "Input/output error"},
        {"write_at", 0, "No space left on device"},
        {"set_mode", EPERM, "Operation not permitted"},
        {"sync", EIO, "Input/output error"},
        {"close", EIO, "Input/output error"},
        {"rename", EXDEV, "Invalid cross-device link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.reason);
        std::ofstream(target) << "old";
        FileSystemCalls calls = system_file_calls();
        failing_call = c.error_number;
        const std::string call = c.call;
        if (call == "make_temporary")
            calls.make_temporary = [](char*) { return errno = failing_call, -1; };
        if (call == "write_at" && c.error_number != 0)
            calls.write_at = [](int, const void*, std::size_t, off_t) -> ssize_t { return errno = failing_call, -1; };
        if (call == "write_at" && c.error_number == 0) // a write that takes nothing
            calls.write_at = [](int, const void*, std::size_t, off_t) -> ssize_t { return 0; };
        if (call == "set_mode")
            calls.set_mode = [](int, mode_t) { return errno = failing_call, -1; };
        if (call == "sync")
            calls.sync = [](int) { return errno = failing_call, -1; };
        if (call == "close")
            calls.close = [](int fd) { return ::close(fd), errno = failing_call, -1; };
        if (call == "rename")
            calls.rename = [](const char*, const char*) { return errno = failing_call, -1; };
        FileSystemCallsOverride override(calls);
        try {
            write_file_atomically(target, "new", 3);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message, "File " + target + " could not be written: " + c.reason + ".");
        }
        EXPECT_EQ(contents(target), "old");
        EXPECT_EQ(names(), std::vector<std::string>{"result.cdm"});
    }
}

// A signal in the middle of the write (here raised by the write itself):
// the process ends by that signal, as the shell that sent it expects, and
// the temporary file is gone; the old file stays. Every signal whose
// default action ends the process: an interruption, a reader gone, a limit
// of time, a timer, a script's own signals, a fault. Under the sanitizers
// the faults are theirs to report.
TEST_F(AtomicFileTest, SignalDuringTheWriteRemovesTheTemporaryFile)
{
    std::vector<int> signals{SIGHUP,  SIGINT,  SIGQUIT,   SIGABRT, SIGUSR1,   SIGUSR2,      SIGPIPE,
                             SIGALRM, SIGTERM, SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF,      SIGIO,
                             SIGSYS,  SIGTRAP, SIGSTKFLT, SIGPWR,  SIGRTMIN,  SIGRTMIN + 5, SIGRTMAX};
#ifndef TARSEL_SANITIZED
    signals.insert(signals.end(), {SIGILL, SIGBUS, SIGFPE, SIGSEGV});
#endif
    for (const int signal_number : signals) {
        SCOPED_TRACE(signal_number);
        std::ofstream(target) << "old";
        failing_call = signal_number;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The faults' default action dumps a core, which is not wanted here.
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            FileSystemCalls calls = system_file_calls();
            calls.write_at = [](int, const void*, std::size_t, off_t) -> ssize_t {
                ::raise(failing_call);
                return errno = EINTR, -1;
            };
            FileSystemCallsOverride override(calls);
            write_file_atomically(target, "new", 3);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal_number);
        EXPECT_EQ(contents(target), "old");
        EXPECT_EQ(names(), std::vector<std::string>{"result.cdm"});
    }
}

// A folder that cannot be flushed after the rename (some file systems
// cannot) is no failure: the new file already stands in the old one's place.
TEST_F(AtomicFileTest, FolderThatCannotBeFlushedIsNoFailure)
{
    FileSystemCalls calls = system_file_calls();
    calls.open_folder = [](const char*) { return errno = EACCES, -1; };
    FileSystemCallsOverride override(calls);
    write_file_atomically(target, "new", 3);
    EXPECT_EQ(contents(target), "new");
}

// A file that may not replace another is put in place only where none is
// at that moment: by the rename that refuses to replace, or, on a file
// system that takes no such rename, by a second name, which is made only
// where no file is. A file made at the target between the start of the
// write and its commit (another run's) stays as it is, and no temporary
// file is left.
TEST_F(AtomicFileTest, KeptFileMadeMeanwhileIsNotReplaced)
{
    struct Case {
        const char* way;
        int rename_error; // of the rename that refuses to replace; 0: it works
    };
    const Case cases[] = {{"the rename that refuses to replace", 0},
                          {"a second name, where the file system refuses the flag", EINVAL},
                          {"a second name, where the kernel has no such rename", ENOSYS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        fs::remove(target);
        FileSystemCalls calls = system_file_calls();
        failing_call = c.rename_error;
        if (c.rename_error != 0)
            calls.rename_no_replace = [](const char*, const char*) { return errno = failing_call, -1; };
        // Replacing would be wrong whichever way the file is put in place.
        calls.rename = [](const char*, const char*) { return errno = EPERM, -1; };
        FileSystemCallsOverride override(calls);

        const mode_t mask = ::umask(022);
        write_file_atomically(target, "new", 3, Existing::keep);
        ::umask(mask);
        EXPECT_EQ(contents(target), "new");
        EXPECT_EQ(fs::status(target).permissions(), fs::perms(0644));
        EXPECT_EQ(names(), std::vector<std::string>{"result.cdm"});

        fs::remove(target);
        {
            AtomicFile file(target, Existing::keep);
            file.write("new", 3);
            std::ofstream(target) << "another run's";
            try {
                file.commit();
                ADD_FAILURE() << "replaced";
            } catch (const TargetExists& e) {
                EXPECT_EQ(e.target, target);
                EXPECT_EQ(e.message, "File " + target + " could not be written: File exists.");
            }
        }
        EXPECT_EQ(contents(target), "another run's");
        EXPECT_EQ(names(), std::vector<std::string>{"result.cdm"});
    }
}

// Where neither way can be had (a file system without second names) the
// write fails rather than replace; any other failure of the rename is a
// failed write. Nothing is left at the target nor beside it.
TEST_F(AtomicFileTest, KeptFileThatCannotBePutInPlaceSafelyIsAFailedWrite)
{
    struct Case {
        int rename_error, link_error;
        const char* reason;
    };
    const Case cases[] = {
        {EINVAL, EPERM, "Operation not permitted"},
        {EINVAL, EIO, "Input/output error"},
        {EIO, 0, "Input/output error"},
        {EXDEV, 0, "Invalid cross-device link"},
    };
    static int rename_error = 0, link_error = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        rename_error = c.rename_error;
        link_error = c.link_error;
        FileSystemCalls calls = system_file_calls();
        calls.rename_no_replace = [](const char*, const char*) { return errno = rename_error, -1; };
        calls.link = [](const char*, const char*) {
            if (link_error == 0)
                ADD_FAILURE() << "a second name after a rename that failed for another reason";
            return errno = link_error, -1;
        };
        calls.rename = [](const char*, const char*) { return errno = EPERM, -1; };
        FileSystemCallsOverride override(calls);
        try {
            write_file_atomically(target, "new", 3, Existing::keep);
            ADD_FAILURE() << "no error";
        } catch (const TargetExists&) {
            ADD_FAILURE() << "told as a file in the way";
        } catch (const Error& e) {
            EXPECT_EQ(e.message, "File " + target + " could not be written: " + c.reason + ".");
        }
        EXPECT_TRUE(names().empty());
    }
}

} // namespace
} // namespace tarsel
