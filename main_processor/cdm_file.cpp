#include "cdm_file.h"

#include "common/atomic_file.h"
#include "common/error.h"
#include "common/rounding.h"
#include "orientation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tarsel {

long long radians_to_whole_degrees(float radians)
{
    return (long long)round_half_away(double(radians) / double(DEG));
}

// Ten times the stress ratio, whole.
static long long phi_tenths(const StressGridPoint& point)
{
    return (long long)round_half_away(double(point.stress_ratio) * 10.0);
}

CdmFields cdm_fields_of(const StressGridPoint& point)
{
    GridAxes axes = grid_point_axes(point);
    // Printed axes point downward; a horizontal one keeps its azimuth.
    if (axes.sigma1.plunge < 0.0f)
        axes.sigma1 = reverse_axis(axes.sigma1);
    if (axes.sigma3.plunge < 0.0f)
        axes.sigma3 = reverse_axis(axes.sigma3);
    return {radians_to_whole_degrees(axes.sigma1.azimuth),
            radians_to_whole_degrees(axes.sigma1.plunge),
            radians_to_whole_degrees(axes.sigma3.azimuth),
            radians_to_whole_degrees(axes.sigma3.plunge),
            phi_tenths(point),
            point.fitness};
}

std::vector<CdmAxisColumns> axis_columns_by_orientation(const StressGrid& grid)
{
    std::vector<CdmAxisColumns> columns(std::size_t(grid_point_count / stress_ratio_count));
    for (std::size_t o = 0; o < columns.size(); ++o)
        columns[o] = cdm_axis_columns(cdm_fields_of(grid[o * stress_ratio_count]));
    return columns;
}

namespace {

// The report of a result file that could not be written, with the system's
// reason beside it.
Error file_io_error(const Error& why)
{
    Error error(ErrorKind::file_unwritable, "CDM_save_results", "File I/O error");
    error.file = why.file;
    error.detail = why.message;
    return error;
}

} // namespace

std::unique_ptr<AtomicFile> open_result_file(const std::string& result_file_name, Existing existing)
{
    try {
        return std::make_unique<AtomicFile>(result_file_name, existing);
    } catch (const Error& why) {
        throw file_io_error(why);
    }
}

void CDM_save_results(const std::string& result_file_name, const StressGrid& grid)
{
    CDM_save_results(*open_result_file(result_file_name), grid);
}

namespace {

// Writes the file's lines and commits the file: line k is put at out by
// put_line(out, k), called from two threads at once.
template <class PutLine>
void write_result_lines(AtomicFile& file, const PutLine& put_line)
{
    try {
        // The lines are independent and all of one width: each half is
        // formatted on a core of its own, a piece at a time into a small
        // buffer, and each piece is written at its place in the file. No
        // copy of the whole text (1.5 MB of memory to be mapped) is made,
        // and the writing overlaps the formatting.
        constexpr std::size_t lines_per_piece = 1024;
        const auto write_lines = [&](std::size_t first, std::size_t last) {
            std::array<char, lines_per_piece * cdm_line_size> piece;
            for (std::size_t start = first; start < last && !file.failed(); start += lines_per_piece) {
                const std::size_t end = std::min(last, start + lines_per_piece);
                for (std::size_t k = start; k < end; ++k)
                    put_line(piece.data() + (k - start) * cdm_line_size, k);
                file.write_at(piece.data(), (end - start) * cdm_line_size, start * cdm_line_size);
            }
        };
        const std::size_t half = std::size_t(grid_point_count) / 2, all = std::size_t(grid_point_count);
        // Nothing thrown may leave the second thread; it is caught there and
        // thrown again here once both halves are done.
        std::exception_ptr other_failure;
        std::thread other;
        try {
            other = std::thread([&] {
                try {
                    write_lines(half, all);
                } catch (...) {
                    other_failure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No second thread to be had: this one does both halves.
        }
        try {
            write_lines(0, half);
        } catch (...) {
            if (other.joinable())
                other.join();
            throw;
        }
        if (other.joinable())
            other.join();
        else
            write_lines(half, all);
        if (other_failure)
            std::rethrow_exception(other_failure);
        file.commit();
    } catch (const TargetExists&) {
        // Not a failed write: the caller tells it in its own terms.
        throw;
    } catch (const Error& why) {
        throw file_io_error(why);
    }
}

} // namespace

void CDM_save_results(AtomicFile& file, const StressGrid& ranked)
{
    write_result_lines(file, [&](char* out, std::size_t k) { put_cdm_line(out, cdm_fields_of(ranked[k])); });
}

void CDM_save_results(AtomicFile& file, const StressGrid& grid, const GridRanking& ranking)
{
    if (ranking.generation_of_rank.size() != std::size_t(grid_point_count) ||
        ranking.axis_columns.size() != std::size_t(grid_point_count / stress_ratio_count))
        throw Error("CDM_save_results: a ranking of 59400 grid points and 5400 orientations");
    const std::vector<std::int32_t>& order = ranking.generation_of_rank;
    const std::int32_t worst = grid[std::size_t(order[0])].fitness;
    write_result_lines(file, [&](char* out, std::size_t k) {
        // The points are read in no order: the one wanted a few lines ahead
        // is asked for now, so that its memory is at hand.
        constexpr std::size_t ahead = 16;
        if (k + ahead < order.size()) {
            const StressGridPoint& later = grid[std::size_t(order[k + ahead])];
            __builtin_prefetch(&later.stress_ratio);
            __builtin_prefetch(&later.fitness);
        }
        const std::size_t g = std::size_t(order[k]);
        const StressGridPoint& point = grid[g];
        put_cdm_line(out, ranking.axis_columns[g / stress_ratio_count], phi_tenths(point),
                     std::int32_t(point.fitness - worst));
    });
}

} // namespace tarsel
