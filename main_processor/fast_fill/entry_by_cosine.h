// The entry of the fitness table as a function of the exact misfit cosine q
// (x = float(acos(q))), and the cell tables the kernels read.
//
// Each step x_k of E becomes a narrow band of cosines around cos(x_k):
// above the band the arccosine lies below x_k, beneath it at or above x_k,
// as long as the library's acos errs by less than the band's half width
// 2^-36 (it errs by about 2^-53). Between the bands E is constant, so a
// cosine outside the bands gives its entry without acos or w; inside a band
// acos and w decide. A cell of a table over the cosine holds an entry only
// when every cosine within the kernel's tolerance of it lies between the
// same two bands (docs/fast_fill.md, sections 2 and 3).
#pragma once

#include "fast_fill/kernel.h"
#include "fast_fill/misfit_steps.h"
#include "weight_functions.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace tarsel {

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
    // The orientation kernels' tables, one after the other, at
    // tight_cosine_tolerance, middle_cosine_tolerance and
    // loose_cosine_tolerance, laid out for the steps (kernel.h).
    const kernel::OrientationCells& orientation_cells() const { return orientation_cells_; }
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
    std::unique_ptr<std::int8_t[]> orientation_cell_memory_;
    kernel::OrientationCells orientation_cells_;
    mutable std::unique_ptr<std::int8_t[]> cells_;
    mutable std::once_flag cells_made_;
    // first_band_[k]: the first band reaching above the start of the k-th
    // of band_index_per_unit parts of the cosine from kernel::cell_origin.
    static constexpr double band_index_per_unit = 1024.0;
    std::vector<std::uint16_t> first_band_;

    // The first band whose high end is at or above q (the endless one when
    // no other is), for q from kernel::cell_origin up to -cell_origin.
    const Band& first_band_reaching(double q) const;
    // Fills cells, of width 1 / per_unit from origin, each sure when the
    // cosines within tolerance of it lie in one gap.
    void fill_cell_table(std::span<std::int8_t> cells, double origin, double per_unit, double tolerance) const;
};

} // namespace tarsel
