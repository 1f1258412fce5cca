// Writing a file whole or not at all.
//
// The bytes go to a temporary file with a short name (".tarsel-XXXXXX") in
// the target's folder; only when every write and the flush to the disk have
// succeeded is it renamed over the target, and the folder flushed in turn.
// So a failure (a full disk, a read-only medium, a signal) never leaves a
// half-written or emptied file under the target's name, and after a power
// loss the target holds either the old bytes or the new ones. The new file
// keeps the old one's permissions (or gets the usual ones for a new file).
// SIGINT, SIGTERM and SIGHUP remove the temporary files that exist at that
// moment before the process ends by the same signal.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace tarsel {

// The system calls an atomic write makes. Tests replace them (through
// FileSystemCallsOverride) to make any one of them fail.
struct FileSystemCalls {
    int (*make_temporary)(char* name_template);                                    // mkstemp
    ssize_t (*write_at)(int fd, const void* data, std::size_t size, off_t offset); // pwrite
    int (*set_mode)(int fd, mode_t mode);                                          // fchmod
    int (*sync)(int fd);                                                           // fsync
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*open_folder)(const char* path); // open for reading, to flush a folder
};

// The system's own calls.
FileSystemCalls system_file_calls();

// Replaces the calls for as long as it lives (tests only).
class FileSystemCallsOverride {
public:
    explicit FileSystemCallsOverride(const FileSystemCalls& calls);
    ~FileSystemCallsOverride();
    FileSystemCallsOverride(const FileSystemCallsOverride&) = delete;
    FileSystemCallsOverride& operator=(const FileSystemCallsOverride&) = delete;

private:
    FileSystemCalls saved_;
};

class AtomicFile {
public:
    // Makes the temporary file. Throws Error ("File TARGET could not be
    // written: REASON.") when the target is a folder or a file that may not
    // be written, or when its folder takes no new file.
    explicit AtomicFile(std::string target);
    // Removes the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Writes size bytes at offset. Never throws: the first failure is kept
    // and told by commit(), and later writes are skipped. Several threads may
    // write disjoint ranges at once.
    void write_at(const void* data, std::size_t size, std::uint64_t offset) noexcept;
    // Writes after the end of the previous write (one thread only).
    void write(const void* data, std::size_t size) noexcept;
    bool failed() const noexcept { return error_number_.load() != 0; }

    // Flushes the file, closes it and renames it over the target, then
    // flushes the folder. Throws Error as above on any failure, the first
    // failed write included; the target is then untouched.
    void commit();

    const std::string& target() const { return target_; }

private:
    [[noreturn]] void fail(int error_number);
    // Closes and removes the temporary file unless it was committed.
    void discard() noexcept;

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    std::uint64_t end_ = 0; // of the sequential writes
    std::atomic<int> error_number_{0};
    bool committed_ = false;
    int signal_slot_ = -1; // where a signal handler finds the temporary file
};

// The whole of data as the new content of target, atomically. Throws Error.
void write_file_atomically(const std::string& target, const void* data, std::size_t size);

// "File TARGET could not be written: REASON." for a system error number.
std::string write_failure_text(const std::string& target, int error_number);

} // namespace tarsel
