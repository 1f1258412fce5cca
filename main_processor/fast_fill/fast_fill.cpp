#include "fast_fill/fast_fill.h"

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

std::int8_t entry_at(WeightFunction w, std::uint32_t bits)
{
    return fitness_entry(w(std::bit_cast<float>(bits)));
}

} // namespace

std::optional<MisfitSteps> find_misfit_steps(WeightFunction w)
{
    // Non-negative floats order as their bit patterns.
    const std::uint32_t top = std::bit_cast<std::uint32_t>(float(WF_PI));
    std::vector<std::uint32_t> step_bits;
    MisfitSteps steps;
    steps.entry.push_back(entry_at(w, 0));

    // Bisection, assuming no step between two floats of equal entry; the
    // check below tests that near every step found.
    struct Range {
        std::uint32_t lo, hi;
        std::int8_t elo, ehi;
    };
    std::vector<Range> stack{{0, top, steps.entry[0], entry_at(w, top)}};
    while (!stack.empty()) {
        const Range r = stack.back();
        stack.pop_back();
        if (r.elo == r.ehi)
            continue;
        if (r.hi - r.lo == 1) {
            step_bits.push_back(r.hi);
            steps.entry.push_back(r.ehi);
            continue;
        }
        const std::uint32_t mid = r.lo + (r.hi - r.lo) / 2;
        const std::int8_t emid = entry_at(w, mid);
        // The upper half goes on the stack first, so steps come out ascending.
        stack.push_back({mid, r.hi, emid, r.ehi});
        stack.push_back({r.lo, mid, r.elo, emid});
    }

    for (std::size_t i = 0; i < step_bits.size(); ++i) {
        if (steps.entry[i + 1] >= steps.entry[i])
            return std::nullopt;
        const std::uint32_t s = step_bits[i];
        const std::uint32_t before = i == 0 ? 0 : step_bits[i - 1];
        const std::uint32_t after = i + 1 < step_bits.size() ? step_bits[i + 1] : top + 1;
        for (std::uint32_t b = std::max<std::int64_t>(before, std::int64_t(s) - step_check_width); b < s; ++b)
            if (entry_at(w, b) != steps.entry[i])
                return std::nullopt;
        for (std::uint32_t b = s; b < std::min<std::uint32_t>(after, s + step_check_width + 1); ++b)
            if (entry_at(w, b) != steps.entry[i + 1])
                return std::nullopt;
        steps.angle.push_back(std::bit_cast<float>(s));
    }
    return steps;
}

EntryByCosine::EntryByCosine(const MisfitSteps& steps, WeightFunction w) : w_(w)
{
    // The cosine above which acos, off by less than the half width, stays
    // below the midpoint m between x_k and the float before it (so rounds
    // below x_k), and the one beneath which it stays above m. cos errs by
    // less than 2^-52; the bands are widened by 2^-50 for it.
    const double pad = 0x1p-50;
    const double pi = 3.141592653589793;
    const std::size_t n = steps.angle.size();
    // The entry below the band to come: from angle PI down.
    std::int8_t gap = steps.entry[n];
    for (std::size_t i = n; i-- > 0;) {
        const float x = steps.angle[i];
        const double m = (double(std::nextafter(x, 0.0f)) + double(x)) * 0.5;
        const double lo = m + band_half_width >= pi ? -2.0 : std::cos(m + band_half_width) - pad;
        const double hi = m - band_half_width <= 0.0 ? 2.0 : std::cos(m - band_half_width) + pad;
        if (!bands_.empty() && lo <= bands_.back().high) {
            // Two steps too close to leave a gap between their bands.
            bands_.back().high = std::max(bands_.back().high, hi);
        } else {
            bands_.push_back({hi, lo, gap});
        }
        gap = steps.entry[i];
    }
    bands_.push_back({HUGE_VAL, HUGE_VAL, gap});

    const int parts = int(-2 * kernel::cell_origin * band_index_per_unit);
    for (int k = 0, g = 0; k < parts; ++k) {
        const double start = kernel::cell_origin + k / band_index_per_unit;
        while (bands_[std::size_t(g)].high < start)
            ++g;
        first_band_.push_back(std::uint16_t(g));
    }
    coarse_cells_ =
        cell_table(kernel::coarse_cell_count, kernel::coarse_cells_per_unit, kernel::coarse_cosine_tolerance);
}

const std::int8_t* EntryByCosine::cells() const
{
    std::call_once(cells_made_, [this] {
        cells_ = cell_table(kernel::cell_count, kernel::cells_per_unit, kernel::cosine_tolerance);
    });
    return cells_.data();
}

std::vector<std::int8_t> EntryByCosine::cell_table(int count, double per_unit, double tolerance) const
{
    // A cell is sure when the cosines within tolerance of it, and a little
    // more for the rounding of the kernels' cell number, lie in one gap:
    // when its widened interval [a(c), b(c)] lies above the band below the
    // gap and below the band above it. The sure cells of a gap are a run,
    // filled at once; the first and last cells stay unsure.
    const double slack = tolerance + 0x1p-40;
    const auto a = [&](int c) { return kernel::cell_origin + c / per_unit - slack; };
    const auto b = [&](int c) { return kernel::cell_origin + (c + 1) / per_unit + slack; };
    std::vector<std::int8_t> cells(std::size_t(count), kernel::unsure);
    for (std::size_t g = 0; g < bands_.size(); ++g) {
        // From the first cell above band g - 1 to the last below band g,
        // each found near its estimate and settled by the test itself.
        int first = 1, last = count - 2;
        if (g > 0) {
            const double below = bands_[g - 1].high;
            first = std::max(first, int((below + slack - kernel::cell_origin) * per_unit) - 2);
            while (first <= last && !(a(first) > below))
                ++first;
        }
        if (g + 1 < bands_.size()) {
            const double above = bands_[g].low;
            last = std::min(last, int((above - slack - kernel::cell_origin) * per_unit) + 2);
            while (last >= first && !(b(last) < above))
                --last;
        }
        if (first <= last)
            std::fill(cells.begin() + first, cells.begin() + last + 1, bands_[g].gap);
    }
    return cells;
}

std::int8_t EntryByCosine::sure_entry(double q, double tolerance) const
{
    if (!(q >= -1.0 - tolerance && q <= 1.0 + tolerance && tolerance <= 0x1p-6))
        return kernel::unsure;
    // The first band reaching above q - tolerance must start above
    // q + tolerance (the slack as in the cell tables). The tolerance is
    // small enough to keep q - tolerance within the part index.
    const double slack = tolerance + 0x1p-40;
    const Band& band = first_band_reaching(q - slack);
    return q + slack < band.low ? band.gap : kernel::unsure;
}

const EntryByCosine::Band& EntryByCosine::first_band_reaching(double q) const
{
    // From the first band reaching above the start of q's part, a step or
    // two at most.
    const Band* band = &bands_[first_band_[std::size_t((q - kernel::cell_origin) * band_index_per_unit)]];
    while (band->high < q)
        ++band;
    return *band;
}

bool EntryByCosine::needs_arccosine(double q) const
{
    if (!(q >= -1.0 && q <= 1.0))
        return true;
    return !(q < first_band_reaching(q).low);
}

std::int8_t EntryByCosine::entry(double q, std::uint64_t* arccosine_count) const
{
    if (q >= -1.0 && q <= 1.0) {
        const Band& band = first_band_reaching(q);
        if (q < band.low)
            return band.gap;
    }
    if (arccosine_count)
        ++*arccosine_count;
    return fitness_entry(w_(float(std::acos(q))));
}

const char* vector_unit_name(VectorUnit unit)
{
    switch (unit) {
    case VectorUnit::avx2:
        return "AVX2";
    case VectorUnit::avx512:
        return "AVX-512";
    case VectorUnit::plain:
        break;
    }
    return "plain";
}

bool vector_unit_available(VectorUnit unit)
{
#if defined(TARSEL_X86_KERNELS)
    __builtin_cpu_init();
    switch (unit) {
    case VectorUnit::avx2:
        return __builtin_cpu_supports("avx2");
    case VectorUnit::avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
    case VectorUnit::plain:
        break;
    }
#endif
    return unit == VectorUnit::plain;
}

VectorUnit widest_vector_unit()
{
    for (VectorUnit unit : {VectorUnit::avx512, VectorUnit::avx2})
        if (vector_unit_available(unit))
            return unit;
    return VectorUnit::plain;
}

kernel::Datum kernel::kernel_datum(const FaultSlipDatum& f)
{
    const DirectionCosines u = normalize_vector(f.slip);
    // The slip in cells: times a power of 2, so exactly.
    const double v[3] = {u.x * cells_per_unit, u.y * cells_per_unit, u.z * cells_per_unit};
    const double n[3] = {f.normal.x, f.normal.y, f.normal.z};
    const double nv = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
    return {{n[0], n[1], n[2]},
            {v[0] - nv * n[0], v[1] - nv * n[1], v[2] - nv * n[2]},
            2.0 - (n[0] * n[0] + n[1] * n[1] + n[2] * n[2])};
}

kernel::OrientationDatum kernel::orientation_datum(const FaultSlipDatum& f)
{
    const DirectionCosines u = normalize_vector(f.slip);
    // The slip in coarse cells: times a power of 2, so exactly.
    OrientationDatum d{{f.normal.x, f.normal.y, f.normal.z},
                       {u.x * coarse_cells_per_unit, u.y * coarse_cells_per_unit, u.z * coarse_cells_per_unit},
                       0.0,
                       0.0};
    d.nv = d.n[0] * d.v[0] + d.n[1] * d.v[1] + d.n[2] * d.v[2];
    d.kappa = 2.0 - (d.n[0] * d.n[0] + d.n[1] * d.n[1] + d.n[2] * d.n[2]);
    return d;
}

bool kernel::orientation_block(const StressGridPoint* points, int count, OrientationBlock& b)
{
    if (count != block_size)
        return false;
    for (int o = 0; o < orientations_per_block; ++o) {
        const StressGridPoint* g = points + o * ratios_per_orientation;
        for (int i = 1; i < ratios_per_orientation; ++i)
            if (g[i].euler_theta != g[0].euler_theta || g[i].euler_phi != g[0].euler_phi ||
                g[i].euler_psi != g[0].euler_psi)
                return false;
        const RotationMatrix r = euler_rotation_matrix(g[0].euler_theta, g[0].euler_phi, g[0].euler_psi);
        const double c0[3] = {r.m[0][0], r.m[0][1], r.m[0][2]};
        const double c1[3] = {r.m[1][0], r.m[1][1], r.m[1][2]};
        for (int k = 0; k < 3; ++k) {
            b.c0[k][o] = c0[k];
            b.c1[k][o] = c1[k];
        }
        b.c0c0[o] = c0[0] * c0[0] + c0[1] * c0[1] + c0[2] * c0[2];
        b.c1c1[o] = c1[0] * c1[0] + c1[1] * c1[1] + c1[2] * c1[2];
        b.c0c1[o] = c0[0] * c1[0] + c0[1] * c1[1] + c0[2] * c1[2];
        // How far each point's float tensor lies from c0 c0^T + R c1 c1^T.
        double mismatch = 0.0, largest_ratio = 0.0;
        for (int i = 0; i < ratios_per_orientation; ++i) {
            const double R = g[i].stress_ratio;
            double squares = 0.0;
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) {
                    const double ideal = c0[row] * c0[col] + R * c1[row] * c1[col];
                    const double e = double(g[i].tensor[col * 3 + row]) - ideal;
                    squares += e * e;
                }
            // Written so that a NaN is kept.
            if (!(std::sqrt(squares) <= mismatch))
                mismatch = std::sqrt(squares);
            if (!(std::fabs(R) <= largest_ratio))
                largest_ratio = std::fabs(R);
            b.ratio[i][o] = R;
        }
        if (!std::isfinite(mismatch) || !std::isfinite(largest_ratio))
            return false;
        // Room for the roundings of the ideal tensor and of the norm.
        b.mismatch[o] = mismatch * (1 + 0x1p-40) + 0x1p-49 * (1 + largest_ratio) + tensor_mismatch_floor;
        b.largest_ratio[o] = largest_ratio;
    }
    return true;
}

namespace {

// The kernels of one vector unit.
struct Kernels {
    kernel::OrientationKernel score_orientations = kernel::score_orientations_plain;
    kernel::BlockKernel score_block = kernel::score_block_plain;
};

Kernels kernels_of(VectorUnit unit)
{
#if defined(TARSEL_X86_KERNELS)
    switch (unit) {
    case VectorUnit::avx2:
        return {kernel::score_orientations_avx2, kernel::score_block_avx2};
    case VectorUnit::avx512:
        return {kernel::score_orientations_avx512, kernel::score_block_avx512};
    case VectorUnit::plain:
        break;
    }
#else
    (void)unit;
#endif
    return {};
}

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

// What the kernels' error bound assumes of a datum: a unit normal (as every
// normal read from a data file is, within float rounding) and finite
// vectors.
bool kernel_input_ok(const FaultSlipDatum& f)
{
    const double n2 =
        double(f.normal.x) * f.normal.x + double(f.normal.y) * f.normal.y + double(f.normal.z) * f.normal.z;
    return std::fabs(n2 - 1.0) <= kernel::max_normal_length_error && std::isfinite(f.slip.x) &&
           std::isfinite(f.slip.y) && std::isfinite(f.slip.z);
}

// And of a tensor: entries of moderate size (the grid's are at most 2).
bool kernel_input_ok(const float tensor[9])
{
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(tensor[i]) <= kernel::max_tensor_entry))
            return false;
    return true;
}

} // namespace

FastFitnessReport estimate_fitness_fast(StressGridPoint* points, std::size_t count, const FaultSlipData& data,
                                        WeightFunction w, std::int8_t* table, std::size_t column_stride,
                                        const FastFitnessOptions& options)
{
    FastFitnessReport report;
    report.unit = options.unit && vector_unit_available(*options.unit) ? *options.unit : widest_vector_unit();
    const Kernels kernels = kernels_of(report.unit);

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
        datum_ok.push_back(kernel_input_ok(f));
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
                    plan.kernel_ok = plan.kernel_ok && kernel_input_ok(block[l].tensor);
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
