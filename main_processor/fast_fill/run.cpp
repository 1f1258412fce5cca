#include "fast_fill/run.h"

#include "fitness.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tarsel::fast_fill {

namespace {

// Data summed in 16 bits before the sums are carried to 32 bits: 250
// values of at most 128 in size stay below 2^15.
constexpr std::size_t short_sum_span = 250;

// How a block is scored: by the orientation kernels, or by the block kernel
// from its tensors as rows; by neither when its tensors are beyond the
// kernels (kernel_ok false).
struct BlockPlan {
    bool kernel_ok = false;
    const kernel::OrientationBlock* orientations = nullptr;
    const double* rows = nullptr;
};

// A run's points and how each of its blocks is scored.
struct Run {
    std::size_t first = 0; // index of its first point
    int size = 0;
    const StressGridPoint* points = nullptr;
    BlockPlan plans[blocks_per_run];

    int block_count() const { return (size + kernel::block_size - 1) / kernel::block_size; }
    // The points of block b: from block_start(b), block_length(b) of them.
    static int block_start(int b) { return b * kernel::block_size; }
    int block_length(int b) const { return std::min(kernel::block_size, size - block_start(b)); }
};

// The reference's score of one pair.
std::int8_t reference_entry(const float tensor[9], const FaultSlipDatum& f, WeightFunction w)
{
    return fitness_entry(w(angle_between_vectors(predicted_slip_direction(tensor, f.normal), f.slip)));
}

// The entry of the reference's exact cosine: from the gaps between the
// steps' bands, or by acos and w inside a band (counted in arccosine).
std::int8_t exact_cosine_entry(const FillContext& fill, const float tensor[9], const FaultSlipDatum& f,
                               std::uint64_t* arccosine = nullptr)
{
    return fill.lookup->entry(misfit_cosine(predicted_slip_direction(tensor, f.normal), f.slip), arccosine);
}

// The grid's blocks are whole orientations, for the orientation kernels;
// other blocks go to the block kernel, which reads the tensors as rows
// (zero beyond the block's points).
BlockPlan plan_block(const FillContext& fill, const StressGridPoint* block, int length,
                     kernel::OrientationBlock& orientations, double* rows)
{
    BlockPlan plan;
    plan.kernel_ok = true;
    for (int l = 0; l < length; ++l)
        plan.kernel_ok = plan.kernel_ok && kernel::tensor_in_range(block[l].tensor);
    if (fill.lookup && plan.kernel_ok && kernel::orientation_block(block, length, orientations)) {
        plan.orientations = &orientations;
        return plan;
    }
    std::fill(rows, rows + 9 * kernel::block_size, 0.0);
    for (int l = 0; l < length; ++l)
        for (int i = 0; i < 9; ++i)
            rows[i * kernel::block_size + l] = block[l].tensor[i];
    plan.rows = rows;
    return plan;
}

Run plan_run(const FillContext& fill, std::size_t r, RunScratch& scratch)
{
    Run run;
    run.first = r * run_size;
    run.size = int(std::min<std::size_t>(run_size, fill.count - run.first));
    run.points = fill.points + run.first;
    for (int b = 0; b < run.block_count(); ++b)
        run.plans[b] = plan_block(fill, run.points + Run::block_start(b), run.block_length(b), scratch.orientations[b],
                                  scratch.rows[b]);
    return run;
}

// Scores the points of one block against datum j into entries; the kernels
// leave some open (kernel::unsure), for settle_point.
void score_block(const FillContext& fill, const StressGridPoint* block, int length, const BlockPlan& plan,
                 std::size_t j, std::int8_t* entries, kernel::OrientationCosines& found, Tally& tally)
{
    const FaultSlipDatum& f = (*fill.data)[j];
    if (!fill.lookup) {
        for (int l = 0; l < length; ++l)
            entries[l] = reference_entry(block[l].tensor, f, fill.w);
    } else if (!plan.kernel_ok || !fill.datum_in_range[j]) {
        for (int l = 0; l < length; ++l)
            entries[l] = exact_cosine_entry(fill, block[l].tensor, f);
        tally.exact_cosine += std::uint64_t(length);
    } else if (plan.orientations) {
        fill.kernels.score_orientations(*plan.orientations, fill.orientation_datums[j],
                                        fill.lookup->orientation_cells(), entries, found);
    } else {
        fill.kernels.score_block(plan.rows, length, fill.datums[j], fill.lookup->cells(), entries);
    }
}

// Scores the whole run against datum j, into the entries and findings of
// j's parity.
void score_datum(const FillContext& fill, const Run& run, std::size_t j, RunScratch& scratch, Tally& tally)
{
    // The partial end lines of the column are read before they are written:
    // ask for them ahead.
    if (fill.table) {
        std::int8_t* const column = fill.table + run.first + j * fill.column_stride;
        __builtin_prefetch(column, 1);
        __builtin_prefetch(column + run.size - 1, 1);
    }
    for (int b = 0; b < run.block_count(); ++b) {
        const int start = Run::block_start(b);
        score_block(fill, run.points + start, run.block_length(b), run.plans[b], j, scratch.entries[j % 2] + start,
                    scratch.found[j % 2][b], tally);
    }
}

// The entry of point l of a block that a kernel left open.
std::int8_t settle_point(const FillContext& fill, const StressGridPoint* block, int l, const BlockPlan& plan,
                         const kernel::OrientationCosines& found, std::size_t j, Tally& tally)
{
    if (plan.orientations) {
        // Left by the orientation cells: within its own bound the bands decide;
        // beyond it the traction as the reference rounds it.
        const int o = l / kernel::ratios_per_orientation, i = l % kernel::ratios_per_orientation;
        const double bound = found.bound[i][o];
        std::int8_t e = kernel::unsure;
        if (bound <= kernel::orientation_limit) {
            // Times the cell's width (a power of 2, so exactly), which the
            // processor has at hand before the findings arrive.
            e = fill.lookup->sure_entry(found.cosine[i][o] * (1.0 / fill.lookup->orientation_cells().per_unit),
                                        bound + kernel::orientation_rounding_error);
        }
        if (e != kernel::unsure)
            return e;
        ++tally.pair_kernel;
        e = fill.lookup->sure_entry(kernel::pair_cosine(block[l].tensor, fill.datums[j]),
                                    kernel::pair_cosine_tolerance);
        if (e != kernel::unsure)
            return e;
    }
    // Still open: the reference's cosine, then the gaps between the steps'
    // bands, or acos and w.
    ++tally.exact_cosine;
    return exact_cosine_entry(fill, block[l].tensor, (*fill.data)[j], &tally.arccosine);
}

// Writes the positions of the open entries among n to lanes, ascending;
// returns how many. Sixteen entries at a time: they are few.
int open_lanes(const std::int8_t* entries, int n, std::int16_t* lanes)
{
    int count = 0, l = 0;
#if defined(__x86_64__)
    const __m128i unsure = _mm_set1_epi8(kernel::unsure);
    for (; l + 16 <= n; l += 16) {
        unsigned bits = unsigned(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + l)), unsure)));
        for (; bits != 0; bits &= bits - 1)
            lanes[count++] = std::int16_t(l + std::countr_zero(bits));
    }
#endif
    for (; l < n; ++l)
        if (entries[l] == kernel::unsure)
            lanes[count++] = std::int16_t(l);
    return count;
}

// Settles every entry that the kernels left open for datum j.
void settle_open_points(const FillContext& fill, const Run& run, std::size_t j, RunScratch& scratch, Tally& tally)
{
    std::int8_t* const entries = scratch.entries[j % 2];
    const int open = open_lanes(entries, run.size, scratch.lanes);
    for (int k = 0; k < open; ++k) {
        const int lane = scratch.lanes[k], b = lane / kernel::block_size, start = Run::block_start(b);
        entries[lane] =
            settle_point(fill, run.points + start, lane - start, run.plans[b], scratch.found[j % 2][b], j, tally);
    }
}

// Copies a run's entries into the table's column. Whole cache lines are
// streamed to memory without being read first (the table is written once
// here and read only after the fill); the partial lines at the two ends,
// which the neighbouring runs share, are stored the ordinary way, since a
// partly streamed line costs the memory a read and a write of its own.
void store_column(std::int8_t* column, const std::int8_t* entries, int n)
{
#if defined(__x86_64__)
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(column);
    const int head = std::min(n, int((64 - (address & 63)) & 63));
    std::memcpy(column, entries, std::size_t(head));
    int i = head;
    for (; i + 64 <= n; i += 64)
        for (int k = 0; k < 64; k += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(column + i + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + i + k)));
    std::memcpy(column + i, entries + i, std::size_t(n - i));
#else
    std::memcpy(column, entries, std::size_t(n));
#endif
}

// The sums run over whole runs; beyond a short last run's points they add
// zeros (or what a vector kernel wrote into its padding), into sums that
// are never stored.
void start_sums(const Run& run, RunScratch& scratch)
{
    std::fill(std::begin(scratch.sums), std::end(scratch.sums), 0);
    std::fill(std::begin(scratch.short_sums), std::end(scratch.short_sums), std::int16_t(0));
    for (std::int8_t* entries : scratch.entries)
        std::fill(entries + run.size, entries + run_size, std::int8_t(0));
}

// short_sums[l] += entries[l] over a run, in the widest vectors the
// processor has (integer sums: the same whatever the width).
#if defined(__x86_64__) && defined(__GNUC__) && defined(__linux__)
__attribute__((target_clones("arch=skylake-avx512", "avx2", "default")))
#endif
void add_entries(std::int16_t* short_sums, const std::int8_t* entries)
{
    for (int l = 0; l < run_size; ++l)
        short_sums[l] = std::int16_t(short_sums[l] + entries[l]);
}

// The 16-bit sums carried into the 32-bit ones, before they can overflow.
void carry_sums(RunScratch& scratch)
{
    for (int l = 0; l < run_size; ++l) {
        scratch.sums[l] += scratch.short_sums[l];
        scratch.short_sums[l] = 0;
    }
}

void store_fitness(const Run& run, const RunScratch& scratch, StressGridPoint* points)
{
    for (int l = 0; l < run.size; ++l)
        points[run.first + std::size_t(l)].fitness = scratch.sums[l];
}

} // namespace

void fill_run(const FillContext& fill, std::size_t r, RunScratch& scratch, Tally& tally, const std::atomic<bool>& stop)
{
    const Run run = plan_run(fill, r, scratch);
    start_sums(run, scratch);
    const std::size_t data_count = fill.data->size();
    std::size_t until_carry = short_sum_span;
    // Datum j is scored while datum j - 1 is settled and stored: the kernels
    // store entries byte by byte, and reading them back at once would wait
    // for those stores to reach the cache.
    for (std::size_t j = 0; j <= data_count; ++j) {
        if (stop.load(std::memory_order_relaxed))
            return;
        if (j < data_count)
            score_datum(fill, run, j, scratch, tally);
        if (j == 0)
            continue;
        const std::size_t p = j - 1;
        settle_open_points(fill, run, p, scratch, tally);
        if (fill.table)
            store_column(fill.table + run.first + p * fill.column_stride, scratch.entries[p % 2], run.size);
        add_entries(scratch.short_sums, scratch.entries[p % 2]);
        if (--until_carry == 0 || j == data_count) {
            carry_sums(scratch);
            until_carry = short_sum_span;
        }
    }
    store_fitness(run, scratch, fill.points);
    tally.pairs += std::uint64_t(run.size) * data_count;
}

} // namespace tarsel::fast_fill
