#include "fast_fill/fast_fill.h"

#include "fast_fill/entry_by_cosine.h"
#include "fast_fill/kernel.h"
#include "fitness.h"
#include "orientation.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tarsel {

namespace {

bool is_one_of_the_four(WeightFunction w)
{
    for (int number = 1; number <= weight_function_count; ++number)
        if (w == weight_function(number))
            return true;
    return false;
}

// The reference's score of one pair.
std::int8_t reference_entry(const float tensor[9], const FaultSlipDatum& f, WeightFunction w)
{
    return fitness_entry(w(angle_between_vectors(predicted_slip_direction(tensor, f.normal), f.slip)));
}

// A cache line of its own: each thread counts into its tally all through the
// fill, and two tallies in one line would pass it between the cores.
struct alignas(64) Tally {
    std::uint64_t pairs = 0, pair_kernel = 0, exact_cosine = 0, arccosine = 0;
};

// Data summed in 16 bits before the sums are carried to 32 bits: 250
// values of at most 128 in size stay below 2^15.
constexpr std::size_t short_sum_span = 250;

// Blocks handed out together: their columns are written as one run, so that
// the partial cache lines at a run's two ends (shared with the neighbouring
// runs, and read from memory before they are written) are few.
constexpr int blocks_per_run = 4;
constexpr int run_size = blocks_per_run * kernel::block_size;

// How a block is scored: by the orientation kernels, or by the block kernel
// from its tensors as rows; neither when its tensors are beyond the kernels.
struct BlockPlan {
    bool kernel_ok = false;
    const kernel::OrientationBlock* orientations = nullptr;
    const double* rows = nullptr;
};

// One thread's scratch: a run's tensors or orientations, entries and sums.
struct alignas(64) RunScratch {
    kernel::OrientationBlock orientations[blocks_per_run];
    kernel::OrientationCosines found[2][blocks_per_run];
    double rows[blocks_per_run][9 * kernel::block_size];
    std::int16_t lanes[run_size];
    std::int8_t entries[2][run_size];
    std::int16_t short_sums[run_size];
    std::int32_t sums[run_size];
};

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

// Writes the positions of the unsure entries among n to lanes, ascending;
// returns how many. Sixteen entries at a time: they are few.
int unsure_lanes(const std::int8_t* entries, int n, std::int16_t* lanes)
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

// Copies a run's entries into the table's column. Whole cache lines are
// streamed to memory without being read first (the table is written once
// here and read only after the fill); the partial lines at the two ends,
// which the neighbouring runs share, are stored the ordinary way, since a
// partly streamed line costs the memory a read and a write of its own.
void write_column(std::int8_t* column, const std::int8_t* entries, int n)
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

} // namespace

FastFitnessReport estimate_fitness_fast(StressGridPoint* points, std::size_t count, const FaultSlipData& data,
                                        WeightFunction w, std::int8_t* table, std::size_t column_stride,
                                        const FastFitnessOptions& options)
{
    FastFitnessReport report;
    report.unit = options.unit && vector_unit_available(*options.unit) ? *options.unit : widest_vector_unit();
    const UnitKernels kernels = unit_kernels(report.unit);

    std::optional<EntryByCosine> lookup;
    if (!data.empty() && is_one_of_the_four(w))
        if (const auto steps = find_misfit_steps(w))
            lookup.emplace(*steps, w);
    report.stepped = lookup.has_value();

    std::vector<kernel::Datum> datums;
    std::vector<kernel::OrientationDatum> orientation_datums;
    std::vector<char> datum_ok;
    datums.reserve(data.size());
    orientation_datums.reserve(data.size());
    datum_ok.reserve(data.size());
    for (const FaultSlipDatum& f : data) {
        datums.push_back(kernel::kernel_datum(f));
        orientation_datums.push_back(kernel::orientation_datum(f));
        datum_ok.push_back(kernel::datum_in_range(f));
    }

    // Scores the n points of one block against datum j into entries; the
    // kernels leave some unsure, for settle.
    auto score = [&](const StressGridPoint* block, int n, const BlockPlan& plan, kernel::OrientationCosines& found,
                     std::size_t j, std::int8_t* entries, Tally& tally) {
        const FaultSlipDatum& f = data[j];
        if (!lookup) {
            for (int l = 0; l < n; ++l)
                entries[l] = reference_entry(block[l].tensor, f, w);
        } else if (!plan.kernel_ok || !datum_ok[j]) {
            for (int l = 0; l < n; ++l)
                entries[l] = lookup->entry(misfit_cosine(predicted_slip_direction(block[l].tensor, f.normal), f.slip));
            tally.exact_cosine += std::uint64_t(n);
        } else if (plan.orientations) {
            kernels.score_orientations(*plan.orientations, orientation_datums[j], lookup->coarse_cells(), entries,
                                       found);
        } else {
            kernels.score_block(plan.rows, n, datums[j], lookup->cells(), entries);
        }
    };

    // The entry of point l of a block that a kernel left unsure.
    auto settle = [&](const StressGridPoint* block, int l, const BlockPlan& plan,
                      const kernel::OrientationCosines& found, std::size_t j, Tally& tally) {
        if (plan.orientations) {
            // Left by the coarse cells: within its own bound the bands
            // decide; beyond it the traction as the reference rounds it.
            const int o = l / kernel::ratios_per_orientation, i = l % kernel::ratios_per_orientation;
            const double bound = found.bound[i][o];
            std::int8_t e = kernel::unsure;
            if (bound <= kernel::orientation_limit)
                e = lookup->sure_entry(found.cosine[i][o] / kernel::coarse_cells_per_unit,
                                       bound + kernel::orientation_rounding_error);
            if (e != kernel::unsure)
                return e;
            ++tally.pair_kernel;
            e = lookup->sure_entry(kernel::pair_cosine(block[l].tensor, datums[j]), kernel::pair_cosine_tolerance);
            if (e != kernel::unsure)
                return e;
        }
        // Still open: the reference's cosine, then the gaps between the
        // steps' bands, or acos and w.
        const FaultSlipDatum& f = data[j];
        ++tally.exact_cosine;
        return lookup->entry(misfit_cosine(predicted_slip_direction(block[l].tensor, f.normal), f.slip),
                             &tally.arccosine);
    };

    const std::size_t runs = (count + run_size - 1) / run_size;
    int threads = options.threads > 0 ? options.threads : int(std::thread::hardware_concurrency());
    threads = int(std::clamp<std::size_t>(std::size_t(std::max(threads, 1)), 1, std::max<std::size_t>(runs, 1)));
    // Neighbouring runs share a cache line in every column; scored at the
    // same time by two threads, the line would pass between their cores
    // datum after datum. So the runs are dealt out in stripes: ticket t is
    // run (t % threads) stripe + t / threads, and the threads, taking
    // tickets in turn, work a stripe apart.
    const std::size_t stripe = (runs + std::size_t(threads) - 1) / std::size_t(threads);
    std::atomic<std::size_t> next_ticket{0};

    auto work = [&](Tally& tally) {
        // Not cleared: every part is written before it is read, and the rows
        // that only other point sets use are then never touched at all.
        const auto scratch = std::make_unique_for_overwrite<RunScratch>();
        std::int32_t* const sums = scratch->sums;
        std::int16_t* const short_sums = scratch->short_sums;
        std::int16_t* const lanes = scratch->lanes;
        for (;;) {
            const std::size_t ticket = next_ticket.fetch_add(1);
            if (ticket >= stripe * std::size_t(threads))
                break;
            const std::size_t r = ticket % std::size_t(threads) * stripe + ticket / std::size_t(threads);
            if (r >= runs)
                continue;
            const std::size_t k0 = r * run_size;
            const int n = int(std::min<std::size_t>(run_size, count - k0));
            const StressGridPoint* const run = points + k0;

            // How each block of the run is scored: the grid's blocks are
            // whole orientations; other blocks go to the block kernel, which
            // reads the tensors as rows.
            BlockPlan plans[blocks_per_run];
            for (int b = 0; b * kernel::block_size < n; ++b) {
                const StressGridPoint* const block = run + b * kernel::block_size;
                const int m = std::min(kernel::block_size, n - b * kernel::block_size);
                BlockPlan& plan = plans[b];
                plan.kernel_ok = true;
                for (int l = 0; l < m; ++l)
                    plan.kernel_ok = plan.kernel_ok && kernel::tensor_in_range(block[l].tensor);
                if (lookup && plan.kernel_ok && kernel::orientation_block(block, m, scratch->orientations[b])) {
                    plan.orientations = &scratch->orientations[b];
                } else {
                    double* const rows = scratch->rows[b];
                    std::fill(rows, rows + 9 * kernel::block_size, 0.0);
                    for (int l = 0; l < m; ++l)
                        for (int i = 0; i < 9; ++i)
                            rows[i * kernel::block_size + l] = block[l].tensor[i];
                    plan.rows = rows;
                }
            }

            std::fill(sums, sums + run_size, 0);
            std::fill(short_sums, short_sums + run_size, std::int16_t(0));
            // The sums run over whole runs; beyond a short last run's points
            // they add zeros (or what a vector kernel wrote into its padding),
            // into sums that are never stored.
            for (std::int8_t* entries : scratch->entries)
                std::fill(entries + n, entries + run_size, std::int8_t(0));
            std::size_t until_carry = short_sum_span;
            // Datum j is scored while datum j - 1 is settled and stored: the
            // kernels store entries byte by byte, and reading them back at
            // once would wait for those stores to reach the cache.
            for (std::size_t j = 0; j <= data.size(); ++j) {
                if (j < data.size()) {
                    // The partial end lines of the column are read before
                    // they are written: ask for them ahead.
                    std::int8_t* const column = table + k0 + j * column_stride;
                    __builtin_prefetch(column, 1);
                    __builtin_prefetch(column + n - 1, 1);
                    for (int b = 0; b * kernel::block_size < n; ++b) {
                        const int first = b * kernel::block_size;
                        score(run + first, std::min(kernel::block_size, n - first), plans[b], scratch->found[j % 2][b],
                              j, scratch->entries[j % 2] + first, tally);
                    }
                }
                if (j == 0)
                    continue;
                const std::size_t p = j - 1;
                std::int8_t* const entries = scratch->entries[p % 2];
                const int open = unsure_lanes(entries, n, lanes);
                for (int k = 0; k < open; ++k) {
                    const int b = lanes[k] / kernel::block_size, first = b * kernel::block_size;
                    entries[lanes[k]] =
                        settle(run + first, lanes[k] - first, plans[b], scratch->found[p % 2][b], p, tally);
                }
                write_column(table + k0 + p * column_stride, entries, n);
                add_entries(short_sums, entries);
                if (--until_carry == 0 || j == data.size()) {
                    for (int l = 0; l < run_size; ++l) {
                        sums[l] += short_sums[l];
                        short_sums[l] = 0;
                    }
                    until_carry = short_sum_span;
                }
            }
            for (int l = 0; l < n; ++l)
                points[k0 + std::size_t(l)].fitness = sums[l];
            tally.pairs += std::uint64_t(n) * data.size();
        }
#if defined(__x86_64__)
        // The streamed entries are in memory before the thread is joined.
        _mm_sfence();
#endif
    };

    std::vector<Tally> tallies(static_cast<std::size_t>(threads));
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work, std::ref(tallies[std::size_t(i)]));
        } catch (const std::system_error&) {
            break; // fewer threads; the blocks are shared out all the same
        }
    }
    work(tallies[0]);
    for (std::thread& t : helpers)
        t.join();

    report.threads = int(helpers.size()) + 1;
    for (const Tally& t : tallies) {
        report.pairs += t.pairs;
        report.pair_kernel_pairs += t.pair_kernel;
        report.exact_cosine_pairs += t.exact_cosine;
        report.arccosine_pairs += t.arccosine;
    }
    return report;
}

void estimate_fitness(StressGrid& grid, const FaultSlipData& data, WeightFunction w, FitnessTable& table)
{
    estimate_fitness_fast(grid.data(), grid.size(), data, w, table.data(), grid.size());
}

} // namespace tarsel
