// The fast fill of the fitness table, entry for entry the same as the
// reference fill (fitness.h).
//
// Notation: x is the misfit angle (a float, radians, 0 to PI), q the cosine
// whose arccosine gives it (x = float(acos(q)), misfit_cosine in fitness.h)
// and E(x) = fitness_entry(w(x)) the entry of the table.
//
// 1. E falls from 100 to -100 in at most 200 steps over the float angles.
//    The steps are found once per run by bisection over the float bit
//    patterns with w itself, and every float near each step is checked.
// 2. Each step x_k becomes a narrow band of cosines around cos(x_k): above
//    the band the arccosine lies below x_k, beneath it at or above x_k, as
//    long as the library's acos errs by less than the band's half width
//    2^-36 (it errs by about 2^-53). Between the bands E is constant, so a
//    cosine outside the bands gives its entry without acos or w; inside a
//    band acos and w decide.
// 3. The kernels (kernel.h) form q approximately, in vector
//    registers, and look its cell up in a table of cells over the cosine; a
//    cell holds an entry only when every cosine within the kernel's
//    tolerance of it lies between the same two bands. The grid's blocks go
//    to the orientation kernels (tolerance 2^-17, a per-point error bound
//    decides which points they may score); of the points they leave (about
//    one in a hundred) the bands decide most within their own bound, and
//    the rest (two in a thousand), like blocks that are not whole
//    orientations, go to the pair and block kernels (tolerance 2^-20).
//    Pairs these leave too (a few in ten thousand) take the reference's
//    exact cosine and step 2.
#pragma once

#include "fault_data.h"
#include "stress_grid.h"
#include "weight_functions.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace tarsel {

// The steps of E over the float angles 0 to PI.
struct MisfitSteps {
    // angle[i]: the smallest float angle whose entry is entry[i + 1]; ascending.
    std::vector<float> angle;
    // entry[0] from angle 0; entry[i + 1] from angle[i] to the next step.
    std::vector<std::int8_t> entry;
};

// Floats checked on each side of every step found.
inline constexpr int step_check_width = 256;

// The steps of w's entries, or nothing when E is not a non-increasing step
// function near a step found (no step check of a float agrees), in which
// case the fill scores every pair the reference way.
std::optional<MisfitSteps> find_misfit_steps(WeightFunction w);

// E as a function of the exact cosine q, and the cell table of the kernels.
class EntryByCosine {
public:
    // Half width of a step's band in angle (radians).
    static constexpr double band_half_width = 0x1p-36;

    EntryByCosine(const MisfitSteps& steps, WeightFunction w);

    // fitness_entry(w(float(acos(q)))) for a cosine in [-1, 1]: from the
    // gaps between the bands, or by acos and w inside a band (or for a
    // cosine outside [-1, 1], which misfit_cosine never gives), counted in
    // arccosine_count when given.
    std::int8_t entry(double q, std::uint64_t* arccosine_count = nullptr) const;
    // The entry of every cosine within tolerance of q when they all share
    // one, otherwise kernel::unsure (also for NaN). Reads only the bands,
    // which stay in the first-level cache where the cell tables do not.
    std::int8_t sure_entry(double q, double tolerance) const;
    // Whether entry(q) needs acos and w.
    bool needs_arccosine(double q) const;
    // kernel::cell_count cells at cosine_tolerance (kernel.h), made
    // at the first call: the grid's own blocks never need them.
    const std::int8_t* cells() const;
    // kernel::coarse_cell_count cells at coarse_cosine_tolerance.
    const std::int8_t* coarse_cells() const { return coarse_cells_.data(); }
    // A band of cosines [low, high] and the entry of the cosines below it
    // (above the band before).
    struct Band {
        double high, low;
        std::int8_t gap;
    };
    // The bands in ascending cosine, overlapping ones merged.
    std::span<const Band> bands() const { return {bands_.data(), bands_.size() - 1}; }

private:
    WeightFunction w_;
    // bands() and then an endless band with the entry above the last one,
    // where every search ends.
    std::vector<Band> bands_;
    std::vector<std::int8_t> coarse_cells_;
    mutable std::vector<std::int8_t> cells_;
    mutable std::once_flag cells_made_;
    // first_band_[k]: the first band reaching above the start of the k-th
    // of band_index_per_unit parts of the cosine from kernel::cell_origin.
    static constexpr double band_index_per_unit = 1024.0;
    std::vector<std::uint16_t> first_band_;

    // The first band whose high end is at or above q (the endless one when
    // no other is), for q from kernel::cell_origin up to -cell_origin.
    const Band& first_band_reaching(double q) const;
    // count cells of width 1 / per_unit from kernel::cell_origin, each sure
    // when the cosines within tolerance of it lie in one gap.
    std::vector<std::int8_t> cell_table(int count, double per_unit, double tolerance) const;
};

// The vector units the fill can use; the default build runs on any x86-64
// processor and picks the widest one the processor has at run time.
enum class VectorUnit { plain, avx2, avx512 };
const char* vector_unit_name(VectorUnit unit);
bool vector_unit_available(VectorUnit unit);
VectorUnit widest_vector_unit();

struct FastFitnessOptions {
    // 0: one thread per core.
    int threads = 0;
    // Nothing: the widest available.
    std::optional<VectorUnit> unit;
};

// What a fill did, for the benchmark and the tests.
struct FastFitnessReport {
    VectorUnit unit = VectorUnit::plain;
    int threads = 1;
    // false: w is not one of the four weight functions, or its steps did not
    // check; every pair was scored the reference way.
    bool stepped = false;
    std::uint64_t pairs = 0;
    // Pairs the orientation kernels left to the pair kernel.
    std::uint64_t pair_kernel_pairs = 0;
    // Pairs the kernels left to the exact cosine, and those of them that
    // fell inside a band and needed acos and w.
    std::uint64_t exact_cosine_pairs = 0;
    std::uint64_t arccosine_pairs = 0;
};

// Scores points[0 .. count) against every datum: entry (k, j) goes to
// table[k + j * column_stride] and every point's fitness becomes the sum of
// its entries. Bit for bit what estimate_fitness_reference and
// total_fitness give, whatever the options.
FastFitnessReport estimate_fitness_fast(StressGridPoint* points, std::size_t count, const FaultSlipData& data,
                                        WeightFunction w, std::int8_t* table, std::size_t column_stride,
                                        const FastFitnessOptions& options = {});

} // namespace tarsel
