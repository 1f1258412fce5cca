/*
 * Builds a key from stat's device and inode where that call succeeds, and otherwise from a
 * resolved path.
 */
#include "file_key.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace tarsel {

namespace fs = std::filesystem;

FileKey file_key(const std::string& name)
{
    struct ::stat status;
    if (::stat(name.c_str(), &status) == 0)
        return {true, status.st_dev, status.st_ino, {}};
    std::error_code ec;
    // weakly_canonical follows links in the leading part that exists and tidies the rest as text.
    const fs::path resolved = fs::weakly_canonical(name, ec);
    if (!ec)
        return {false, 0, 0, resolved.string()};
    const fs::path absolute = fs::absolute(name, ec);
    return {false, 0, 0, (ec ? fs::path(name) : absolute).lexically_normal().string()};
}

} // namespace tarsel
