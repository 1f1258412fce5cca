#include "fast_fill/entry_by_cosine.h"

#include "fast_fill/kernel.h"
#include "fitness.h"
#include "work_memory.h"

#include <algorithm>
#include <cmath>

namespace tarsel {

namespace {

// Where the orientation cells lie for steps whose lowest band starts at the
// cosine lowest: from a multiple of 1/16 at least 2^-8 below it (far more
// than two cells and the loose tolerance) up to -cell_origin, the finer the
// narrower that is. A weight function whose steps all lie at small misfits
// has fewer cosines near a step per cell, so fewer open points. Where that
// gives cells no finer, they start at cell_origin, and the kernels need
// send no cosine to cell 1. The cells themselves are not made here.
kernel::OrientationCells orientation_layout(double lowest)
{
    constexpr double coarsest = 131072.0, above = -kernel::cell_origin;
    kernel::OrientationCells layout;
    layout.origin = std::clamp(std::floor((lowest - 0x1p-8) * 16.0) / 16.0, kernel::cell_origin, 0.875);
    layout.per_unit = coarsest;
    while (layout.per_unit < kernel::max_orientation_cells_per_unit &&
           (above - layout.origin) * 2.0 * layout.per_unit <= kernel::max_orientation_cells)
        layout.per_unit *= 2.0;
    if (layout.per_unit == coarsest)
        layout.origin = kernel::cell_origin;
    layout.count = int((above - layout.origin) * layout.per_unit);
    layout.offset = -layout.origin * layout.per_unit;
    return layout;
}

} // namespace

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
    orientation_cells_ = orientation_layout(bands_.front().low);
    kernel::OrientationCells& layout = orientation_cells_;

    // Each table made in place and mapped at once: fresh memory is dear (a
    // page fault a page), a copy would map it twice.
    const std::size_t size = std::size_t(kernel::orientation_table_count) * std::size_t(layout.count);
    orientation_cell_memory_ = std::make_unique_for_overwrite<std::int8_t[]>(size);
    std::int8_t* table = orientation_cell_memory_.get();
    layout.cells = table;
    map_at_once(table, size);
    for (double tolerance :
         {kernel::tight_cosine_tolerance, kernel::middle_cosine_tolerance, kernel::loose_cosine_tolerance}) {
        // Cell 1 stands for every cosine below the origin too: the table
        // gives it no entry but the one beneath the first band, and that
        // only where it lies wholly beneath that band.
        fill_cell_table({table, std::size_t(layout.count)}, layout.origin, layout.per_unit, tolerance);
        table += layout.count;
    }
}

const std::int8_t* EntryByCosine::cells() const
{
    std::call_once(cells_made_, [this] {
        cells_ = std::make_unique_for_overwrite<std::int8_t[]>(std::size_t(kernel::cell_count));
        fill_cell_table({cells_.get(), std::size_t(kernel::cell_count)}, kernel::cell_origin, kernel::cells_per_unit,
                        kernel::cosine_tolerance);
    });
    return cells_.get();
}

void EntryByCosine::fill_cell_table(std::span<std::int8_t> cells, double origin, double per_unit,
                                    double tolerance) const
{
    // A cell is sure when the cosines within tolerance of it, and a little
    // more for the rounding of the kernels' cell number, lie in one gap:
    // when its widened interval [a(c), b(c)] lies above the band below the
    // gap and below the band above it. The sure cells of a gap are a run,
    // filled at once; the first and last cells stay unsure.
    const double slack = tolerance + 0x1p-40;
    const auto a = [&](int c) { return origin + c / per_unit - slack; };
    const auto b = [&](int c) { return origin + (c + 1) / per_unit + slack; };
    const int count = int(cells.size());
    std::fill(cells.begin(), cells.end(), kernel::unsure);
    for (std::size_t g = 0; g < bands_.size(); ++g) {
        // From the first cell above band g - 1 to the last below band g,
        // each found near its estimate and settled by the test itself.
        int first = 1, last = count - 2;
        if (g > 0) {
            const double below = bands_[g - 1].high;
            first = std::max(first, int((below + slack - origin) * per_unit) - 2);
            while (first <= last && !(a(first) > below))
                ++first;
        }
        if (g + 1 < bands_.size()) {
            const double above = bands_[g].low;
            last = std::min(last, int((above - slack - origin) * per_unit) + 2);
            while (last >= first && !(b(last) < above))
                --last;
        }
        if (first <= last)
            std::fill(cells.begin() + first, cells.begin() + last + 1, bands_[g].gap);
    }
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

} // namespace tarsel
