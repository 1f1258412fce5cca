// Writing a file whole or not at all.
//
// The bytes go to a temporary file with a short name (".tarsel-XXXXXX") in
// the target's folder; only when every write and the flush to the disk have
// succeeded is it renamed over the target, and the folder flushed in turn.
// So a failure (a full disk, a read-only medium, a signal) never leaves a
// half-written or emptied file under the target's name, and after a power
// loss the target holds either the old bytes or the new ones. The new file
// keeps the old one's permissions (or gets the usual ones for a new file).
// A file that may not replace another is put in place only where no file is
// at that moment, so two runs writing one name at once cannot both succeed.
// Every signal whose default action ends the process removes the temporary
// files that exist at that moment before the process ends by the same
// signal (SIGKILL, which nothing can catch, leaves them).
#pragma once

#include "error.h"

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
    // renameat2 with RENAME_NOREPLACE: fails with EEXIST where a file is.
    int (*rename_no_replace)(const char* from, const char* to);
    int (*link)(const char* from, const char* to); // where the file system takes no such rename
    int (*open_folder)(const char* path);          // open for reading, to flush a folder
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

// Whether the new file may take the place of a file that is at the target
// when it is put in place.
enum class Existing { replace, keep };

// What commit() throws when a file that may not be replaced stands at the
// target (another run put it there while this one wrote). Its message is
// "File TARGET could not be written: File exists."
class TargetExists : public Error {
public:
    explicit TargetExists(std::string target);
    std::string target;
};

class AtomicFile {
public:
    // Makes the temporary file. Throws Error ("File TARGET could not be
    // written: REASON.") when the target is a folder or a file that may not
    // be written, or when its folder takes no new file.
    explicit AtomicFile(std::string target, Existing existing = Existing::replace);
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
    // failed write included; the target is then untouched. With
    // Existing::keep the file is put in place only if no file is at the
    // target at that moment (TargetExists otherwise), and where the file
    // system can make sure of that neither by its rename nor by a link,
    // the commit fails rather than replace.
    void commit();

    const std::string& target() const { return target_; }

private:
    [[noreturn]] void fail(int error_number);
    // Puts the written file at the target, as existing_ allows.
    void put_in_place();
    // Closes and removes the temporary file unless it was committed.
    void discard() noexcept;

    std::string target_;
    Existing existing_;
    std::string temporary_;
    int fd_ = -1;
    std::uint64_t end_ = 0; // of the sequential writes
    std::atomic<int> error_number_{0};
    bool committed_ = false;
    int signal_slot_ = -1; // where a signal handler finds the temporary file
};

// The whole of data as the new content of target, atomically. Throws Error
// (TargetExists with Existing::keep where a file is).
void write_file_atomically(const std::string& target, const void* data, std::size_t size,
                           Existing existing = Existing::replace);

// "File TARGET could not be written: REASON." for a system error number.
std::string write_failure_text(const std::string& target, int error_number);

} // namespace tarsel
