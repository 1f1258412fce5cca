#include "cdm_file.h"

#include "fatal_error.h"
#include "orientation.h"
#include "rounding.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace tarsel {

long long radians_to_whole_degrees(float radians)
{
    return (long long)round_half_away(double(radians) / double(DEG));
}

// Right-justified in a field of the given width at out; asterisks when it
// does not fit. Returns the end of the field.
static char* put_field(char* out, long long value, int width)
{
    char digits[24];
    int n = 0;
    unsigned long long magnitude = value < 0 ? 0ull - (unsigned long long)value : (unsigned long long)value;
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[n++] = '-';
    if (n > width) {
        for (int i = 0; i < width; ++i)
            out[i] = '*';
        return out + width;
    }
    for (int i = 0; i < width - n; ++i)
        out[i] = ' ';
    for (int i = 0; i < n; ++i)
        out[width - 1 - i] = digits[i];
    return out + width;
}

// The line's 24 characters at out.
static void put_cdm_line(char* out, const CdmFields& f)
{
    out = put_field(out, f.sigma1_azimuth, 3);
    out = put_field(out, f.sigma1_plunge, 3);
    out = put_field(out, f.sigma3_azimuth, 4);
    out = put_field(out, f.sigma3_plunge, 3);
    out = put_field(out, f.phi_tenths, 3);
    put_field(out, f.fitness, 8);
}

// The four whole-degree axis fields of a grid point.
struct AxisFields {
    long long sigma1_azimuth, sigma1_plunge, sigma3_azimuth, sigma3_plunge;
};

static AxisFields axis_fields_of(const StressGridPoint& point)
{
    GridAxes axes = grid_point_axes(point);
    // Printed axes point downward; a horizontal one keeps its azimuth.
    if (axes.sigma1.plunge < 0.0f)
        axes.sigma1 = reverse_axis(axes.sigma1);
    if (axes.sigma3.plunge < 0.0f)
        axes.sigma3 = reverse_axis(axes.sigma3);
    return {radians_to_whole_degrees(axes.sigma1.azimuth), radians_to_whole_degrees(axes.sigma1.plunge),
            radians_to_whole_degrees(axes.sigma3.azimuth), radians_to_whole_degrees(axes.sigma3.plunge)};
}

static CdmFields cdm_fields_of(const StressGridPoint& point, const AxisFields& a)
{
    return {a.sigma1_azimuth,
            a.sigma1_plunge,
            a.sigma3_azimuth,
            a.sigma3_plunge,
            (long long)round_half_away(double(point.stress_ratio) * 10.0),
            point.fitness};
}

CdmFields cdm_fields_of(const StressGridPoint& point)
{
    return cdm_fields_of(point, axis_fields_of(point));
}

namespace {

// The axis fields of each orientation met so far. The eleven stress ratios
// of an orientation share its axes, so the trigonometry is done once per
// orientation (5400) rather than once per line (59400). Keyed by the bits
// of the three Euler angles.
class AxisFieldsMemo {
public:
    AxisFieldsMemo() { memo_.reserve(8192); }
    const AxisFields& of(const StressGridPoint& point)
    {
        Key key;
        const float angles[3] = {point.euler_theta, point.euler_phi, point.euler_psi};
        std::memcpy(key.data(), angles, sizeof angles);
        const auto [place, added] = memo_.try_emplace(key);
        if (added)
            place->second = axis_fields_of(point);
        return place->second;
    }

private:
    using Key = std::array<std::uint32_t, 3>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            std::uint64_t h = 0x9e3779b97f4a7c15ull;
            for (std::uint32_t bits : key)
                h = (h ^ bits) * 0xff51afd7ed558ccdull;
            return std::size_t(h ^ (h >> 29));
        }
    };
    std::unordered_map<Key, AxisFields, KeyHash> memo_;
};

} // namespace

std::string format_cdm_line(const CdmFields& f)
{
    std::string line(cdm_line_length, ' ');
    put_cdm_line(line.data(), f);
    return line;
}

namespace {

[[noreturn]] void file_io_error()
{
    throw FatalError("CDM_save_results", "File I/O error");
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

// Removes the temporary file unless the write was committed.
struct TemporaryFile {
    std::string name;
    int fd = -1;
    bool committed = false;
    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!committed && !name.empty())
            ::unlink(name.c_str());
    }
};

// Writes size bytes at offset of the file.
bool write_all_at(int fd, const char* data, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        size -= std::size_t(written);
        offset += off_t(written);
    }
    return true;
}

} // namespace

void CDM_save_results(const std::string& result_file_name, const StressGrid& grid)
{
    // A target that could not be opened for writing is refused as it stands,
    // before anything is written: a read-only file or a folder.
    struct stat target;
    const bool exists = ::stat(result_file_name.c_str(), &target) == 0;
    if (exists && (!S_ISREG(target.st_mode) || ::access(result_file_name.c_str(), W_OK) != 0))
        file_io_error();

    TemporaryFile tmp;
    tmp.name = folder_of(result_file_name) + "/.tarsel-XXXXXX";
    tmp.fd = ::mkstemp(tmp.name.data());
    if (tmp.fd < 0) {
        tmp.name.clear();
        file_io_error();
    }
    // The new file gets the old one's permissions, or the usual ones.
    mode_t mode;
    if (exists) {
        mode = target.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(tmp.fd, mode) != 0)
        file_io_error();

    // The lines are independent and all of one width: each half of the grid
    // (the axes' trigonometry of each on a core of its own) is formatted a
    // piece at a time into a small buffer, and each piece is written at its
    // place in the file. No copy of the whole text (1.5 MB of memory to be
    // mapped) is made, and the writing overlaps the formatting.
    constexpr std::size_t line_size = cdm_line_length + 2;
    constexpr std::size_t lines_per_piece = 1024;
    std::atomic<bool> failed{false};
    const auto write_lines = [&](std::size_t first, std::size_t last) {
        AxisFieldsMemo axes;
        std::array<char, lines_per_piece * line_size> piece;
        for (std::size_t start = first; start < last && !failed; start += lines_per_piece) {
            const std::size_t end = std::min(last, start + lines_per_piece);
            for (std::size_t k = start; k < end; ++k) {
                char* line = piece.data() + (k - start) * line_size;
                put_cdm_line(line, cdm_fields_of(grid[k], axes.of(grid[k])));
                line[cdm_line_length] = '\r';
                line[cdm_line_length + 1] = '\n';
            }
            if (!write_all_at(tmp.fd, piece.data(), (end - start) * line_size, off_t(start * line_size)))
                failed = true;
        }
    };
    const std::size_t half = std::size_t(grid_point_count) / 2;
    std::thread other;
    try {
        other = std::thread(write_lines, half, std::size_t(grid_point_count));
    } catch (const std::system_error&) {
        // No second thread to be had: this one does both halves.
    }
    write_lines(0, half);
    if (other.joinable())
        other.join();
    else
        write_lines(half, std::size_t(grid_point_count));
    if (failed || ::fsync(tmp.fd) != 0)
        file_io_error();
    const int fd = tmp.fd;
    tmp.fd = -1;
    if (::close(fd) != 0)
        file_io_error();
    if (::rename(tmp.name.c_str(), result_file_name.c_str()) != 0)
        file_io_error();
    tmp.committed = true;
}

} // namespace tarsel
