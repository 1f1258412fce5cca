// The entry of a weight function as a function of the exact cosine: its
// bands, where acos decides, its cells, and sure_entry, against the
// arccosine and the weight function.
#include "fast_fill/entry_by_cosine.h"

#include "fast_fill/kernel.h"
#include "fast_fill/misfit_steps.h"
#include "fitness.h"
#include "weight_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace tarsel {
namespace {

std::int8_t reference_entry(WeightFunction w, double q)
{
    return fitness_entry(w(float(std::acos(q))));
}

// The entry as a function of the exact cosine.

// The double where E(float(acos(q))) changes from below to the entry e: the
// largest q whose entry is below e (the entry rises with q).
double cosine_of_step(WeightFunction w, std::int8_t e, float x)
{
    double below = std::cos(double(x) + 1e-6), above = std::cos(double(x) - 1e-6);
    while (std::nextafter(below, 2.0) < above) {
        const double mid = below + (above - below) / 2;
        if (mid <= below || mid >= above)
            break;
        (reference_entry(w, mid) < e + 1 ? below : above) = mid;
    }
    return below;
}

TEST(EntryByCosine, AgreesWithArccosineAndWeightAcrossEveryStep)
{
    for (int number = 1; number <= weight_function_count; ++number) {
        const WeightFunction w = weight_function(number);
        const std::optional<MisfitSteps> steps = find_misfit_steps(w);
        ASSERT_TRUE(steps);
        const EntryByCosine lookup(*steps, w);
        for (std::size_t i = 0; i < steps->angle.size(); ++i) {
            // Beneath the cosine of step i the entry is entry[i + 1], above
            // it entry[i].
            const double q = cosine_of_step(w, steps->entry[i + 1], steps->angle[i]);
            ASSERT_EQ(reference_entry(w, q), steps->entry[i + 1]) << number << " step " << i;
            ASSERT_EQ(reference_entry(w, std::nextafter(q, 2.0)), steps->entry[i]) << number << " step " << i;
            // The change lies inside a band, where acos and w decide.
            EXPECT_TRUE(lookup.needs_arccosine(q)) << number << " step " << i;
            EXPECT_TRUE(lookup.needs_arccosine(std::nextafter(q, 2.0))) << number << " step " << i;
            double c = q;
            for (int k = 0; k < 64; ++k)
                c = std::nextafter(c, -2.0);
            for (int k = 0; k < 129; ++k, c = std::nextafter(c, 2.0))
                ASSERT_EQ(lookup.entry(c), reference_entry(w, c)) << number << " step " << i << " q " << c;
        }
        // Around the edges of every band.
        for (std::size_t b = 0; b < lookup.bands().size(); ++b)
            for (double edge : {lookup.bands()[b].low, lookup.bands()[b].high}) {
                double c = edge;
                for (int k = 0; k < 8; ++k)
                    c = std::nextafter(c, -2.0);
                for (int k = 0; k < 17; ++k, c = std::nextafter(c, 2.0)) {
                    if (c >= -1.0 && c <= 1.0) {
                        ASSERT_EQ(lookup.entry(c), reference_entry(w, c)) << number << " band " << b;
                    }
                }
            }
        // Random cosines, the ends and just inside them.
        std::mt19937_64 random(number);
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        for (int k = 0; k < 20000; ++k) {
            const double c = uniform(random);
            ASSERT_EQ(lookup.entry(c), reference_entry(w, c)) << number << " q " << c;
        }
        for (double c : {-1.0, std::nextafter(-1.0, 0.0), 0.0, -0.0, std::nextafter(1.0, 0.0), 1.0})
            EXPECT_EQ(lookup.entry(c), reference_entry(w, c)) << number << " q " << c;
    }
}

// Outside the bands the entry is read without acos. That is sound as long as
// the library's acos errs by much less than the bands' half width 2^-36;
// here it is compared with the long double arccosine where it matters (at
// the bands' edges) and at random.
TEST(EntryByCosine, ArccosineErrsFarLessThanTheBandHalfWidth)
{
    double worst = 0.0;
    const auto check = [&](double q) {
        if (q < -1.0 || q > 1.0)
            return;
        worst = std::max(worst, double(std::fabs(std::acos(q) - std::acos((long double)q))));
    };
    for (int number = 1; number <= weight_function_count; ++number) {
        const WeightFunction w = weight_function(number);
        const EntryByCosine lookup(*find_misfit_steps(w), w);
        for (std::size_t b = 0; b < lookup.bands().size(); ++b)
            for (double edge : {lookup.bands()[b].low, lookup.bands()[b].high}) {
                double c = edge;
                for (int k = 0; k < 64; ++k)
                    c = std::nextafter(c, -2.0);
                for (int k = 0; k < 129; ++k, c = std::nextafter(c, 2.0))
                    check(c);
            }
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (int k = 0; k < 200000; ++k)
        check(uniform(random));
    for (int k = 1; k < 60; ++k) // near the ends, where acos is steep
        for (double c : {1.0 - std::ldexp(1.0, -k), -1.0 + std::ldexp(1.0, -k)})
            check(c);
    EXPECT_LT(worst, 0x1p-50) << "acos errs by " << worst;
}

// A sure cell holds the entry of every cosine within its table's tolerance
// of it, in the block kernels' table and the orientation kernels' three;
// cell 1 of the orientation tables, which every cosine below their origin
// reads, holds the entry of all of those.
TEST(EntryByCosine, SureCellsHoldTheEntryOfEveryCosineNearThem)
{
    struct Table {
        const char* name;
        const std::int8_t* cells;
        int count;
        double origin, per_unit, tolerance;
    };
    for (int number = 1; number <= weight_function_count; ++number) {
        const WeightFunction w = weight_function(number);
        const EntryByCosine lookup(*find_misfit_steps(w), w);
        const kernel::OrientationCells& o = lookup.orientation_cells();
        EXPECT_LE(o.count, kernel::max_orientation_cells);
        EXPECT_EQ(o.offset, -o.origin * o.per_unit);
        EXPECT_EQ(o.origin + o.count / o.per_unit, -kernel::cell_origin) << "function " << number;
        const Table tables[] = {
            {"cells", lookup.cells(), kernel::cell_count, kernel::cell_origin, kernel::cells_per_unit,
             kernel::cosine_tolerance},
            {"tight orientation cells", o.cells, o.count, o.origin, o.per_unit, kernel::tight_cosine_tolerance},
            {"middle orientation cells", o.cells + o.count, o.count, o.origin, o.per_unit,
             kernel::middle_cosine_tolerance},
            {"loose orientation cells", o.cells + 2 * o.count, o.count, o.origin, o.per_unit,
             kernel::loose_cosine_tolerance}};
        std::vector<int> unsure;
        for (const Table& t : tables) {
            const std::int8_t* cells = t.cells;
            EXPECT_EQ(cells[0], kernel::unsure) << t.name;
            EXPECT_EQ(cells[t.count - 1], kernel::unsure) << t.name;
            int sure = 0;
            for (int c = 0; c < t.count; ++c) {
                if (cells[c] == kernel::unsure)
                    continue;
                ++sure;
                const double a = t.origin + c / t.per_unit - t.tolerance;
                const double b = t.origin + (c + 1) / t.per_unit + t.tolerance;
                for (double q : {a, (a + b) / 2, b})
                    ASSERT_EQ(cells[c], reference_entry(w, std::clamp(q, -1.0, 1.0)))
                        << t.name << ", function " << number << ", cell " << c << ", cosine " << q;
            }
            // Most cells are sure: the unsure ones lie along the 200 steps.
            EXPECT_GT(sure, t.count * 9 / 10) << t.name << ", function " << number;
            unsure.push_back(t.count - sure);
        }
        for (int t = 1; t < 4; ++t) {
            ASSERT_NE(tables[t].cells[1], kernel::unsure) << tables[t].name << ", function " << number;
            for (double q = -1.0; q < o.origin; q += 1.0 / 1024)
                ASSERT_EQ(tables[t].cells[1], reference_entry(w, q)) << tables[t].name << ", cosine " << q;
        }
        // The tighter a table, the fewer cells it leaves unsure: what the
        // orientation kernels gain by reading the tightest their bound allows.
        EXPECT_LT(unsure[1], unsure[2]) << "function " << number;
        EXPECT_LT(unsure[2], unsure[3]) << "function " << number;
    }
    // A weight function whose steps all lie at misfits below 45 degrees
    // (the tangent's) gets finer cells, which leave fewer cosines unsure.
    const EntryByCosine linear(*find_misfit_steps(weight_function(2)), weight_function(2));
    const EntryByCosine tangent(*find_misfit_steps(weight_function(3)), weight_function(3));
    EXPECT_EQ(linear.orientation_cells().origin, kernel::cell_origin);
    EXPECT_GT(tangent.orientation_cells().origin, 0.5);
    EXPECT_GE(tangent.orientation_cells().per_unit, 4 * linear.orientation_cells().per_unit);
}

// sure_entry gives an entry only when every cosine within the tolerance has
// it: at random, with tolerances from 2^-30 to 2^-8, and straddling the
// bands' edges.
TEST(EntryByCosine, SureEntryOnlyWhenTheWholeToleranceAgrees)
{
    std::mt19937_64 random(21);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (int number = 1; number <= weight_function_count; ++number) {
        const WeightFunction w = weight_function(number);
        const EntryByCosine lookup(*find_misfit_steps(w), w);
        const auto check = [&](double q, double tolerance) {
            const std::int8_t e = lookup.sure_entry(q, tolerance);
            if (e == kernel::unsure)
                return false;
            // The entry falls with the angle, so it rises with the cosine:
            // the ends of the range decide.
            for (double c : {q - tolerance, q, q + tolerance})
                EXPECT_EQ(e, reference_entry(w, std::clamp(c, -1.0, 1.0)))
                    << "function " << number << ", cosine " << q << " within " << tolerance;
            return true;
        };
        int decided = 0;
        for (int k = 0; k < 20000; ++k)
            decided += check(uniform(random), std::ldexp(1.0, -8 - int(random() % 23)));
        EXPECT_GT(decided, 15000) << number;
        for (std::size_t b = 0; b < lookup.bands().size(); ++b)
            for (double edge : {lookup.bands()[b].low, lookup.bands()[b].high})
                for (double tolerance : {0x1p-30, 0x1p-20, 0x1p-16})
                    for (double q : {edge - tolerance, edge, edge + tolerance}) {
                        EXPECT_EQ(lookup.sure_entry(q, tolerance), kernel::unsure) << number << " band " << b;
                    }
        for (const EntryByCosine::Band& band : lookup.bands())
            for (double tolerance : {0x1p-30, 0x1p-20, 0x1p-16}) {
                check(band.low - 1.5 * tolerance - 0x1p-38, tolerance);
                check(band.high + 1.5 * tolerance + 0x1p-38, tolerance);
            }
        EXPECT_EQ(lookup.sure_entry(std::nan(""), 0x1p-20), kernel::unsure);
        EXPECT_EQ(lookup.sure_entry(0.5, std::nan("")), kernel::unsure);
    }
}

} // namespace
} // namespace tarsel
