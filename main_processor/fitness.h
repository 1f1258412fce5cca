// Scoring every candidate stress state against every fault-slip datum and
// summing each candidate's scores (ranking.h then orders the candidates).
//
// For one pair the stress state predicts the shear direction on the datum's
// plane; the misfit angle between it and the observed slip is weighted and
// stored as round(200 w - 100), -100 (opposite slip) to 100 (perfect fit).
#pragma once

#include "fault_data.h"
#include "stress_grid.h"
#include "weight_functions.h"
#include "work_memory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <utility>
#include <vector>

namespace tarsel {

struct WeightLookup;

// The fitness table's allocator (work memory). New entries are left
// uninitialised rather than cleared only to be overwritten.
template <class T>
struct FitnessTableAllocator {
    using value_type = T;
    FitnessTableAllocator() = default;
    template <class U>
    FitnessTableAllocator(const FitnessTableAllocator<U>&) noexcept
    {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocate_work_memory(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { free_work_memory(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const FitnessTableAllocator<U>&) const noexcept
    {
        return true;
    }
};

// Compatibility: the ranking rests on entries quantised to -100..100, one signed byte each.
// 59400 rows by data_count columns, the 59400 entries of one datum
// contiguous: entry (k, j) is element (k - 1) + (j - 1) * 59400.
using FitnessTable = std::vector<std::int8_t, FitnessTableAllocator<std::int8_t>>;

// Unit direction of the resolved shear stress of tensor S (column by column)
// on the plane of unit normal n; the zero vector when the plane carries
// (almost) no shear stress.
DirectionCosines predicted_slip_direction(const float tensor[9], DirectionCosines n);
// Cosine of the angle between a and b, each normalised first, the three
// products added to 0 in the order x, y, z and the sum clamped to [-1, 1];
// 0 when either is the zero vector.
double misfit_cosine(DirectionCosines a, DirectionCosines b);
// Angle between a and b in radians, the float of acos(misfit_cosine(a, b));
// pi/2 when either is the zero vector.
float angle_between_vectors(DirectionCosines a, DirectionCosines b);
// round(v * 200 - 100), halves away from zero.
std::int8_t fitness_entry(double weight);

// Makes the table ready for the given number of data: a new table is left
// uncleared, an existing one is cleared. Throws std::bad_alloc.
void fill_fitness_table(FitnessTable& table, int data_count);
// Fills every entry of the table and sets every grid point's fitness to the
// sum of its row, with the same result, bit for bit, as
// estimate_fitness_reference followed by total_fitness; grid in generation
// order. Uses every core and the widest vector unit of the processor (see
// fast_fill/fast_fill.h). progress, when given, is told how far the fill is
// (0 to 1) from time to time, on the calling thread. lookup, when given, is
// w's made ahead (look_up_weight). stop, when given and set, ends the fill
// early by Stopped (common/stop.h).
void estimate_fitness(StressGrid& grid, const FaultSlipData& data, WeightFunction w, FitnessTable& table,
                      const std::function<void(double)>& progress = {}, const WeightLookup* lookup = nullptr,
                      const std::atomic<bool>* stop = nullptr);
// The same without a table: every grid point's fitness only, as the result
// file needs it, touching a few megabytes whatever the number of data.
void estimate_fitness_sums(StressGrid& grid, const FaultSlipData& data, WeightFunction w,
                           const std::function<void(double)>& progress = {}, const WeightLookup* lookup = nullptr,
                           const std::atomic<bool>* stop = nullptr);
// The straightforward fill, one pair after the other, datum by datum: the
// reference the fast fill is measured and tested against.
void estimate_fitness_reference(const StressGrid& grid, const FaultSlipData& data, WeightFunction w,
                                FitnessTable& table);
// Sets every grid point's fitness to the plain sum of its row.
void total_fitness(StressGrid& grid, const FitnessTable& table, int data_count);

} // namespace tarsel
