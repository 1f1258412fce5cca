#include "atomic_file.h"

#include "error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarsel {

namespace {

int open_folder_for_sync(const char* path)
{
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FileSystemCalls& calls()
{
    static FileSystemCalls in_use = system_file_calls();
    return in_use;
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
    return {::mkstemp, ::pwrite, ::fchmod, ::fsync, ::close, ::rename, open_folder_for_sync};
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

AtomicFile::AtomicFile(std::string target) : target_(std::move(target))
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
    const int fd = calls().make_temporary(name.data());
    if (fd < 0)
        fail(errno);
    fd_ = fd;
    temporary_ = std::move(name);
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
}

void AtomicFile::fail(int error_number)
{
    throw Error(write_failure_text(target_, error_number != 0 ? error_number : EIO));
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
    if (calls().rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(errno);
    committed_ = true;
    // The rename reaches the disk with the folder. By now the new file stands
    // in the old one's place, so a folder that cannot be flushed (some file
    // systems cannot) is no failure of the write.
    const int folder = calls().open_folder(folder_of(target_).c_str());
    if (folder >= 0) {
        calls().sync(folder);
        calls().close(folder);
    }
}

void write_file_atomically(const std::string& target, const void* data, std::size_t size)
{
    AtomicFile file(target);
    file.write(data, size);
    file.commit();
}

} // namespace tarsel
