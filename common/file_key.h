// What makes two names one file, for the checks that keep a run from
// writing one file twice or writing over its own input.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace tarsel {

// For a file that exists, its device and inode, shared by all its links and
// spellings; for one not made yet, its full path with links and dots
// resolved (or, where that cannot be worked out, its absolute path made
// plain). Two names are one file when their keys are equal, so a run's
// names are compared in a map, each looked up once.
struct FileKey {
    bool exists = false;
    std::uintmax_t device = 0, inode = 0;
    std::string path;
    auto operator<=>(const FileKey&) const = default;
};

FileKey file_key(const std::string& name);

} // namespace tarsel
