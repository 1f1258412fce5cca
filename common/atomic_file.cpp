#include "atomic_file.h"

#include "error.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarsel {

namespace {

int rename_without_replacing(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int open_folder_for_sync(const char* path)
{
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FileSystemCalls& calls()
{
    static FileSystemCalls in_use = system_file_calls();
    return in_use;
}

// The temporary files that exist right now, for a signal handler to remove:
// fixed slots of plain memory, since a handler may not allocate or lock.
struct LiveTemporary {
    std::atomic<bool> claimed{false}; // the slot is someone's
    std::atomic<bool> live{false};    // and name holds a file to remove
    char name[4096] = {};
};
LiveTemporary live_temporaries[16];

extern "C" void remove_temporaries_and_end(int signal_number)
{
    for (LiveTemporary& t : live_temporaries)
        if (t.live.load())
            ::unlink(t.name);
    // The handler was reset to the default action on entry, and every
    // signal is held while it runs: the signal, raised again and then let
    // through, ends the process at once, as the shell that sent it expects.
    ::raise(signal_number);
    sigset_t this_one;
    ::sigemptyset(&this_one);
    ::sigaddset(&this_one, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &this_one, nullptr);
}

// The signals whose default action ends the process, with or without a
// core: an interruption (Ctrl+C, Ctrl+\, a terminal closed, a kill), a
// reader gone (SIGPIPE), a limit of time (SIGXCPU), a timer or a signal of
// a script's own (SIGALRM, SIGUSR1, the real-time ones), and a fault of the
// program itself. SIGXFSZ is among them, but both programs ignore it before
// they write, so that a file-size limit makes the write fail and is told as
// such.
std::vector<int> ending_signals()
{
    std::vector<int> signals{SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGSEGV, SIGUSR1,
                             SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGEMT
    signals.push_back(SIGEMT);
#endif
#ifdef SIGLOST
    signals.push_back(SIGLOST);
#endif
    // SIGPOLL is SIGIO where both exist.
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        signals.push_back(s);
    return signals;
}

// A signal that ends the program removes its temporary files first.
// Signals that are ignored (as nohup ignores SIGHUP) or that have a handler
// of someone else's (a sanitizer's, say) are left alone.
void remove_temporaries_on_signals()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (int signal_number : ending_signals()) {
            struct sigaction old {};
            if (::sigaction(signal_number, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
                old.sa_handler != SIG_DFL)
                continue;
            struct sigaction action {};
            action.sa_handler = remove_temporaries_and_end;
            ::sigfillset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND;
            ::sigaction(signal_number, &action, nullptr);
        }
    });
}

// A slot holding name (a template, which mkstemp completes in place), or -1
// when all are taken (the file is then removed on every way out but a
// signal) or the name does not fit. The slot is live before the file
// exists, so that no signal can come between its making and its record.
int register_temporary(const std::string& name)
{
    remove_temporaries_on_signals();
    if (name.size() >= sizeof live_temporaries[0].name)
        return -1;
    for (int i = 0; i < int(std::size(live_temporaries)); ++i) {
        LiveTemporary& t = live_temporaries[i];
        bool expected = false;
        if (t.claimed.compare_exchange_strong(expected, true)) {
            std::memcpy(t.name, name.c_str(), name.size() + 1);
            t.live.store(true);
            return i;
        }
    }
    return -1;
}

void unregister_temporary(int slot)
{
    if (slot < 0)
        return;
    live_temporaries[slot].live.store(false);
    live_temporaries[slot].claimed.store(false);
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The permissions a new file gets: the usual ones less the process's mask.
mode_t new_file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

FileSystemCalls system_file_calls()
{
    return {::mkstemp,           ::pwrite, ::fchmod, ::fsync, ::close, ::rename, rename_without_replacing, ::link,
            open_folder_for_sync};
}

FileSystemCallsOverride::FileSystemCallsOverride(const FileSystemCalls& replacement) : saved_(calls())
{
    calls() = replacement;
}

FileSystemCallsOverride::~FileSystemCallsOverride()
{
    calls() = saved_;
}

std::string write_failure_text(const std::string& target, int error_number)
{
    return "File " + target + " could not be written: " + std::strerror(error_number) + ".";
}

TargetExists::TargetExists(std::string target_name)
    : Error(write_failure_text(target_name, EEXIST), ErrorKind::file_unwritable), target(std::move(target_name))
{}

AtomicFile::AtomicFile(std::string target, Existing existing) : target_(std::move(target)), existing_(existing)
{
    // A target that could not be opened for writing is refused as it stands,
    // before anything is written: a folder, a device, a read-only file.
    struct stat old;
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        fail(EISDIR);
    if (exists && !S_ISREG(old.st_mode))
        fail(EINVAL);
    if (exists && ::access(target_.c_str(), W_OK) != 0)
        fail(errno);

    std::string name = folder_of(target_) + "/.tarsel-XXXXXX";
    signal_slot_ = register_temporary(name);
    // mkstemp writes the file's name into its template: into the slot a
    // signal handler reads, when there is one.
    char* const in_place = signal_slot_ >= 0 ? live_temporaries[signal_slot_].name : name.data();
    const int fd = calls().make_temporary(in_place);
    if (fd < 0) {
        const int error_number = errno;
        unregister_temporary(signal_slot_);
        signal_slot_ = -1;
        fail(error_number);
    }
    fd_ = fd;
    temporary_ = in_place;
    if (calls().set_mode(fd_, exists ? old.st_mode & 07777 : new_file_mode()) != 0) {
        const int error_number = errno;
        // No destructor runs for a constructor that throws.
        discard();
        fail(error_number);
    }
}

AtomicFile::~AtomicFile()
{
    discard();
}

void AtomicFile::discard() noexcept
{
    if (fd_ >= 0)
        calls().close(fd_);
    fd_ = -1;
    if (!committed_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    unregister_temporary(signal_slot_);
    signal_slot_ = -1;
}

void AtomicFile::fail(int error_number)
{
    Error error(write_failure_text(target_, error_number != 0 ? error_number : EIO), ErrorKind::file_unwritable);
    error.file = target_;
    throw error;
}

void AtomicFile::write_at(const void* data, std::size_t size, std::uint64_t offset) noexcept
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0 && !failed()) {
        const ssize_t written = calls().write_at(fd_, bytes, size, off_t(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing would take nothing for ever.
            int expected = 0;
            error_number_.compare_exchange_strong(expected, written < 0 && errno != 0 ? errno : ENOSPC);
            return;
        }
        bytes += written;
        size -= std::size_t(written);
        offset += std::uint64_t(written);
    }
}

void AtomicFile::write(const void* data, std::size_t size) noexcept
{
    write_at(data, size, end_);
    end_ += size;
}

void AtomicFile::commit()
{
    if (failed())
        fail(error_number_.load());
    if (calls().sync(fd_) != 0)
        fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (calls().close(fd) != 0)
        fail(errno);
    put_in_place();
    committed_ = true;
    unregister_temporary(signal_slot_);
    signal_slot_ = -1;
    // The rename reaches the disk with the folder. By now the new file stands
    // in the old one's place, so a folder that cannot be flushed (some file
    // systems cannot) is no failure of the write.
    const int folder = calls().open_folder(folder_of(target_).c_str());
    if (folder >= 0) {
        calls().sync(folder);
        calls().close(folder);
    }
}

void AtomicFile::put_in_place()
{
    const char* const from = temporary_.c_str();
    const char* const to = target_.c_str();
    if (existing_ == Existing::replace) {
        if (calls().rename(from, to) != 0)
            fail(errno);
        return;
    }
    // Whether a file is at the target is decided by the same step that puts
    // the new one there, never by a look beforehand that another run could
    // overtake.
    if (calls().rename_no_replace(from, to) == 0)
        return;
    if (errno == EEXIST)
        throw TargetExists(target_);
    // A file system that takes no such rename (EINVAL; ENOSYS on an old
    // kernel): a second name, which is made only where no file is, then the
    // temporary name removed. Where no second name can be made either (a
    // file system without them), the write fails rather than replace.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        fail(errno);
    if (calls().link(from, to) != 0) {
        if (errno == EEXIST)
            throw TargetExists(target_);
        fail(errno);
    }
    // The file is in place under both names: only the temporary one goes.
    ::unlink(from);
}

void write_file_atomically(const std::string& target, const void* data, std::size_t size, Existing existing)
{
    AtomicFile file(target, existing);
    file.write(data, size);
    file.commit();
}

} // namespace tarsel
