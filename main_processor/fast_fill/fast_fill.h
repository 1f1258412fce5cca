// The fast fill of the fitness table, entry for entry the same as the
// reference fill (fitness.h).
//
// For each pair it forms the misfit cosine approximately, in vector
// registers, and reads the entry from a table of cells over the cosine
// (entry_by_cosine.h) wherever the cosine's error bound (kernel.h) keeps it
// inside one cell's sure range; the few pairs left take the reference's
// exact cosine, and inside a step's band its arccosine and weight function.
// docs/fast_fill.md derives the bounds and follows a run through the fill.
#pragma once

#include "common/vector_unit.h"
#include "fault_data.h"
#include "stress_grid.h"
#include "weight_functions.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tarsel {

class EntryByCosine;

// What a fill needs of its weight function: the steps of its entry over the
// misfit angle and the cells over the cosine made from them. Finding them
// takes 1 to 5 ms, which can pass on another thread while the data are read
// and the grid is built (look_up_weight_ahead in the driver).
struct WeightLookup {
    WeightFunction w = nullptr;
    // nullptr: w is not one of the four, or its steps did not check, and
    // every pair is scored the reference way.
    std::shared_ptr<const EntryByCosine> cells;
};
// Throws std::bad_alloc.
WeightLookup look_up_weight(WeightFunction w);

struct FastFitnessOptions {
    // 0: one thread per core.
    int threads = 0;
    // Nothing: the widest available.
    std::optional<VectorUnit> unit;
    // Made ahead for the same weight function; nullptr: made by the fill.
    const WeightLookup* lookup = nullptr;
    // Looked at between runs of points: once set, the fill deals no more
    // and throws Stopped (common/stop.h), its table and sums incomplete.
    const std::atomic<bool>* stop = nullptr;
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
// total_fitness give, whatever the options. With table nullptr only the
// sums are made: no entry is stored, and no table's memory is touched.
FastFitnessReport estimate_fitness_fast(StressGridPoint* points, std::size_t count, const FaultSlipData& data,
                                        WeightFunction w, std::int8_t* table, std::size_t column_stride,
                                        const FastFitnessOptions& options = {},
                                        const std::function<void(double)>& progress = {});

} // namespace tarsel
