// One run of the fast fill: blocks_per_run blocks of points scored against
// every datum in turn. For each datum the kernels score the run's blocks,
// the points they leave open are settled, the run's part of the datum's
// column goes to the table, and the entries are added to the points' sums;
// at the end the sums become the points' fitness. The threads of a fill take
// runs in turn (fast_fill.cpp); docs/fast_fill.md, section 8, follows a run.
#pragma once

#include "fast_fill/entry_by_cosine.h"
#include "fast_fill/kernel.h"
#include "fast_fill/unit_kernels.h"
#include "fault_data.h"
#include "stress_grid.h"
#include "weight_functions.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarsel::fast_fill {

// Blocks handed out together: their columns are written as one run, so that
// the partial cache lines at a run's two ends (shared with the neighbouring
// runs, and read from memory before they are written) are few.
inline constexpr int blocks_per_run = 4;
inline constexpr int run_size = blocks_per_run * kernel::block_size;

// Runs of count points, the last one maybe short.
inline std::size_t run_count(std::size_t count)
{
    return (count + run_size - 1) / run_size;
}

// What every thread of a fill reads: the points and the table, the data as
// the kernels take them, and how the entries are found.
struct FillContext {
    StressGridPoint* points = nullptr;
    std::size_t count = 0;
    const FaultSlipData* data = nullptr;
    WeightFunction w = nullptr;
    // nullptr: only the sums are wanted, and no entry is stored.
    std::int8_t* table = nullptr;
    std::size_t column_stride = 0;
    // The steps' bands and cells; nullptr scores every pair the reference
    // way (w is not one of the four, or its steps did not check).
    const EntryByCosine* lookup = nullptr;
    UnitKernels kernels;
    std::vector<kernel::Datum> datums;
    std::vector<kernel::OrientationDatum> orientation_datums;
    // Whether the kernels may score datum j (kernel::datum_in_range).
    std::vector<char> datum_in_range;
};

// What one thread counted. A cache line of its own: each thread counts into
// its tally all through the fill, and two tallies in one line would pass it
// between the cores.
struct alignas(64) Tally {
    std::uint64_t pairs = 0, pair_kernel = 0, exact_cosine = 0, arccosine = 0;
};

// One thread's scratch: a run's orientations or tensors, the entries and
// kernel findings of two data (the one being scored and the one being
// settled), the positions of the open points, and the sums.
struct alignas(64) RunScratch {
    kernel::OrientationBlock orientations[blocks_per_run];
    kernel::OrientationCosines found[2][blocks_per_run];
    double rows[blocks_per_run][9 * kernel::block_size];
    std::int16_t lanes[run_size];
    std::int8_t entries[2][run_size];
    std::int16_t short_sums[run_size];
    std::int32_t sums[run_size];
};

// Scores run r of the fill against every datum: its part of every column
// of the table and its points' fitness. Returns early once stop is set,
// leaving both unfinished (the fill is then abandoned).
void fill_run(const FillContext& fill, std::size_t r, RunScratch& scratch, Tally& tally, const std::atomic<bool>& stop);

} // namespace tarsel::fast_fill
