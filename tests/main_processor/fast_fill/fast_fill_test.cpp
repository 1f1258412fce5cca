// The fast fitness fill against the reference fill, entry for entry and sum
// for sum, and the pieces it rests on: the steps of each weight function over
// the float misfit angles, the bands and cells over the cosine, and the
// kernels' approximate cosine.
#include "fast_fill/fast_fill.h"

#include "fast_fill/entry_by_cosine.h"
#include "fast_fill/kernel.h"
#include "fast_fill/misfit_steps.h"
#include "fitness.h"
#include "orientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarsel {
namespace {

const float pi_32 = float(wf_pi);

const StressGrid& the_grid()
{
    static const std::unique_ptr<StressGrid> grid = [] {
        auto g = std::make_unique<StressGrid>();
        build_stress_grid(*g, std::cout);
        fill_grid_tensors(*g);
        return g;
    }();
    return *grid;
}

// Every step-th grid point, from the first.
std::vector<StressGridPoint> grid_points(std::size_t step)
{
    std::vector<StressGridPoint> points;
    for (std::size_t k = 0; k < the_grid().size(); k += step)
        points.push_back(the_grid()[k]);
    return points;
}

// Every step-th orientation of the grid, each with its eleven stress ratios
// in order: whole orientations, as the orientation kernels take them.
std::vector<StressGridPoint> grid_orientations(std::size_t step)
{
    std::vector<StressGridPoint> points;
    for (std::size_t k = 0; k < the_grid().size(); k += step * kernel::ratios_per_orientation)
        points.insert(points.end(), the_grid().begin() + std::ptrdiff_t(k),
                      the_grid().begin() + std::ptrdiff_t(k) + kernel::ratios_per_orientation);
    return points;
}

FaultSlipDatum datum(float dip_direction, float dip, float azimuth, float plunge, char sense)
{
    FaultSlipData data(1);
    data[0] = {dip_direction, dip, azimuth, plunge, sense, {}, {}};
    prepare_fault_slip_data(data);
    return data[0];
}

// A datum given by its vectors, as prepare_fault_slip_data would leave it.
FaultSlipDatum datum_of_vectors(DirectionCosines normal, DirectionCosines slip)
{
    FaultSlipDatum f;
    f.normal = normal;
    f.slip = slip;
    return f;
}

std::int8_t misfit_entry(WeightFunction w, float x)
{
    return fitness_entry(w(x));
}

std::int8_t reference_entry(WeightFunction w, double q)
{
    return fitness_entry(w(float(std::acos(q))));
}

struct Scores {
    std::vector<std::int8_t> table;
    std::vector<std::int32_t> fitness;
};

// The reference fill's loop body for each pair and total_fitness's sums.
Scores reference_scores(const std::vector<StressGridPoint>& points, const FaultSlipData& data, WeightFunction w)
{
    Scores s;
    s.table.resize(points.size() * data.size());
    s.fitness.assign(points.size(), 0);
    for (std::size_t j = 0; j < data.size(); ++j)
        for (std::size_t k = 0; k < points.size(); ++k) {
            const DirectionCosines d = predicted_slip_direction(points[k].tensor, data[j].normal);
            const std::int8_t e = fitness_entry(w(angle_between_vectors(d, data[j].slip)));
            s.table[k + j * points.size()] = e;
            s.fitness[k] += e;
        }
    return s;
}

Scores fast_scores(std::vector<StressGridPoint> points, const FaultSlipData& data, WeightFunction w,
                   const FastFitnessOptions& options, FastFitnessReport* report = nullptr)
{
    Scores s;
    // Filled with a value no entry has, so that an entry left unwritten shows.
    s.table.assign(points.size() * data.size(), std::int8_t(-128));
    for (StressGridPoint& p : points)
        p.fitness = 12345;
    const FastFitnessReport r =
        estimate_fitness_fast(points.data(), points.size(), data, w, s.table.data(), points.size(), options);
    if (report)
        *report = r;
    for (const StressGridPoint& p : points)
        s.fitness.push_back(p.fitness);
    return s;
}

// Entry by entry and sum by sum; the first few differences are named.
::testing::AssertionResult same_scores(const Scores& fast, const Scores& reference, std::size_t points)
{
    int shown = 0;
    std::string differences;
    std::size_t count = 0;
    for (std::size_t e = 0; e < reference.table.size(); ++e)
        if (fast.table[e] != reference.table[e]) {
            ++count;
            if (shown++ < 5)
                differences += " entry (point " + std::to_string(e % points) + ", datum " + std::to_string(e / points) +
                               "): " + std::to_string(fast.table[e]) + " instead of " +
                               std::to_string(reference.table[e]) + ";";
        }
    for (std::size_t k = 0; k < reference.fitness.size(); ++k)
        if (fast.fitness[k] != reference.fitness[k]) {
            ++count;
            if (shown++ < 10)
                differences += " fitness of point " + std::to_string(k) + ": " + std::to_string(fast.fitness[k]) +
                               " instead of " + std::to_string(reference.fitness[k]) + ";";
        }
    if (count == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " differences:" << differences;
}

// Every vector unit of this processor with two threads, and the widest one
// with one and three.
std::vector<FastFitnessOptions> every_way_to_fill()
{
    std::vector<FastFitnessOptions> ways;
    for (VectorUnit unit : {VectorUnit::plain, VectorUnit::avx2, VectorUnit::avx512})
        if (vector_unit_available(unit))
            ways.push_back({2, unit});
    for (int threads : {1, 3})
        ways.push_back({threads, widest_vector_unit()});
    return ways;
}

std::string way_name(const FastFitnessOptions& way)
{
    return std::string(vector_unit_name(*way.unit)) + ", " + std::to_string(way.threads) + " threads";
}

// Fast against reference for every weight function and every way to fill.
void expect_same_as_reference(const std::vector<StressGridPoint>& points, const FaultSlipData& data,
                              const std::string& label)
{
    for (int number = 1; number <= weight_function_count; ++number) {
        const WeightFunction w = weight_function(number);
        const Scores reference = reference_scores(points, data, w);
        for (const FastFitnessOptions& way : every_way_to_fill())
            EXPECT_TRUE(same_scores(fast_scores(points, data, w, way), reference, points.size()))
                << label << ", weight function " << number << ", " << way_name(way);
    }
}

// ---------------------------------------------------------------------------
// The steps of E(x) = fitness_entry(w(x)) over the float angles.

TEST(MisfitSteps, TwoHundredStepsFromPlusToMinusHundred)
{
    for (int number = 1; number <= weight_function_count; ++number) {
        const WeightFunction w = weight_function(number);
        const std::optional<MisfitSteps> steps = find_misfit_steps(w);
        ASSERT_TRUE(steps) << number;
        // Every entry from 100 down to -100 occurs, each from its step on.
        ASSERT_EQ(steps->angle.size(), 200u) << number;
        ASSERT_EQ(steps->entry.size(), 201u) << number;
        for (std::size_t i = 0; i < steps->entry.size(); ++i)
            ASSERT_EQ(steps->entry[i], 100 - int(i)) << number;
        EXPECT_EQ(misfit_entry(w, 0.0f), 100);
        EXPECT_EQ(misfit_entry(w, pi_32), -100);
        for (std::size_t i = 0; i < steps->angle.size(); ++i) {
            const float x = steps->angle[i];
            ASSERT_EQ(misfit_entry(w, x), steps->entry[i + 1]) << number << " at step " << i;
            ASSERT_EQ(misfit_entry(w, std::nextafter(x, 0.0f)), steps->entry[i]) << number << " before step " << i;
        }
    }
    // Steps at named angles: the linear function's entry 50 starts just
    // after PI/4 (where it is exactly 50), its entry 0 just after PI/2.
    const std::optional<MisfitSteps> linear = find_misfit_steps(weight_linear);
    ASSERT_TRUE(linear);
    EXPECT_LT(linear->angle[49], float(wf_pi_4));
    EXPECT_GT(linear->angle[50], float(wf_pi_4));
    EXPECT_NEAR(linear->angle[99], wf_pi / 2 * (1 - 0.5 / 100), 1e-6);
}

// The steps hold for every float within 4096 of a step, and for a sample of
// one float in 1021 over the whole range (bench/steps_check tests them all).
TEST(MisfitSteps, AgreeWithTheWeightFunctionsFloatByFloat)
{
    const std::uint32_t top = std::bit_cast<std::uint32_t>(pi_32);
    for (int number = 1; number <= weight_function_count; ++number) {
        const WeightFunction w = weight_function(number);
        const std::optional<MisfitSteps> steps = find_misfit_steps(w);
        ASSERT_TRUE(steps);
        const auto expected = [&](float x) {
            const auto i = std::upper_bound(steps->angle.begin(), steps->angle.end(), x) - steps->angle.begin();
            return steps->entry[std::size_t(i)];
        };
        std::size_t checked = 0;
        for (float step : steps->angle) {
            const std::uint32_t s = std::bit_cast<std::uint32_t>(step);
            for (std::uint32_t b = s - 4096; b <= std::min(top, s + 4096); ++b, ++checked) {
                const float x = std::bit_cast<float>(b);
                ASSERT_EQ(misfit_entry(w, x), expected(x)) << "function " << number << " at " << x;
            }
        }
        for (std::uint32_t b = 0; b <= top; b += 1021, ++checked) {
            const float x = std::bit_cast<float>(b);
            ASSERT_EQ(misfit_entry(w, x), expected(x)) << "function " << number << " at " << x;
        }
        EXPECT_GT(checked, 2000000u);
    }
}

// ---------------------------------------------------------------------------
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

// ---------------------------------------------------------------------------
// The kernels' approximate cosine.

// The pair kernel's cosine, nothing when it fails the kernels' guard.
std::optional<double> approximate_cosine(const float tensor[9], const FaultSlipDatum& f)
{
    const double q = kernel::pair_cosine(tensor, kernel::kernel_datum(f));
    return std::isnan(q) ? std::nullopt : std::optional<double>(q);
}

FaultSlipData random_valid_data(int count, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    FaultSlipData data;
    for (int i = 0; i < count; ++i) {
        // A lineation in the plane: pitch r from the strike.
        const double a = 360.0 * uniform(random), d = 90.0 * uniform(random), r = 180.0 * uniform(random);
        const double deg = wf_pi / 180.0;
        const double line[3] = {
            std::cos(r * deg) * std::sin((a - 90.0) * deg) + std::sin(r * deg) * std::cos(d * deg) * std::sin(a * deg),
            std::cos(r * deg) * std::cos((a - 90.0) * deg) + std::sin(r * deg) * std::cos(d * deg) * std::cos(a * deg),
            -std::sin(r * deg) * std::sin(d * deg)};
        double azimuth = std::atan2(line[0], line[1]) / deg;
        if (azimuth < 0.0)
            azimuth += 360.0;
        const double plunge = std::asin(std::clamp(-line[2], -1.0, 1.0)) / deg;
        data.push_back(datum(float(a), float(d), float(azimuth), float(plunge), "NRDSnrds"[i % 8]));
    }
    return data;
}

// The pair kernel's cosine (the block kernels' with an exact 1 / |s|)
// against the reference's over the whole grid: fast_fill/kernel.h bounds the
// difference by 7 2^-24; it stays below 5.8 2^-24.
TEST(FastFitness, ApproximateCosineWithinBound)
{
    const double bound = 5.8 * 0x1p-24;
    FaultSlipData data = random_valid_data(24, 11);
    for (const FaultSlipDatum& f : {datum(0, 0, 0, 0, 'N'), datum(90, 90, 0, 0, 'D'), datum(45, 89.9f, 3, 80, 'R')})
        data.push_back(f);
    double worst = 0.0;
    std::size_t guarded = 0, pairs = 0;
    for (const FaultSlipDatum& f : data)
        for (const StressGridPoint& p : the_grid()) {
            ++pairs;
            const std::optional<double> q = approximate_cosine(p.tensor, f);
            if (!q) {
                ++guarded;
                continue;
            }
            const double reference = misfit_cosine(predicted_slip_direction(p.tensor, f.normal), f.slip);
            worst = std::max(worst, std::fabs(*q - reference));
        }
    EXPECT_LT(worst, bound) << "worst difference " << worst / 0x1p-24 << " 2^-24";
    EXPECT_LT(worst, kernel::cosine_tolerance / 2);
    // The pair kernel forms this very cosine.
    EXPECT_LT(worst, kernel::pair_cosine_tolerance * 0.75);
    // The guard turns away only planes with (almost) no shear stress.
    EXPECT_LT(double(guarded) / double(pairs), 1e-3);
}

// A kernel of each vector unit this processor has.
template <class Score>
struct UnitKernel {
    VectorUnit unit;
    Score score;
};
#if defined(TARSEL_X86_KERNELS)
#define kernel_of_unit(k) k
#else
#define kernel_of_unit(k) nullptr
#endif
template <class Score>
std::vector<UnitKernel<Score>> available_kernels(Score plain, Score avx2, Score avx512)
{
    std::vector<UnitKernel<Score>> kernels{{VectorUnit::plain, plain}};
    for (const UnitKernel<Score>& k : {UnitKernel<Score>{VectorUnit::avx2, avx2}, {VectorUnit::avx512, avx512}})
        if (vector_unit_available(k.unit))
            kernels.push_back(k);
    return kernels;
}

// Each kernel looks up the cell of its cosine: with cells numbered (modulo
// 100) the cell it read must be one that the reference's cosine, widened by
// the bound, reaches.
TEST(FastFitness, KernelsReadTheCellOfTheCosine)
{
    std::vector<std::int8_t> numbered(std::size_t(kernel::cell_count));
    for (int c = 0; c < kernel::cell_count; ++c)
        numbered[std::size_t(c)] = std::int8_t(c % 100);
    numbered.front() = numbered.back() = kernel::unsure;
    const auto kernels =
        available_kernels<kernel::BlockKernel>(kernel::plain::score_block, kernel_of_unit(kernel::avx2::score_block),
                                               kernel_of_unit(kernel::avx512::score_block));
    const FaultSlipData data = random_valid_data(12, 5);
    alignas(64) static double rows[9 * kernel::block_size];
    std::int8_t entries[kernel::block_size];
    const double bound = 5.8 * 0x1p-24;
    for (const auto& k : kernels) {
        std::size_t read = 0;
        for (std::size_t k0 = 0; k0 < the_grid().size(); k0 += 7 * kernel::block_size) {
            const int n = int(std::min<std::size_t>(kernel::block_size, the_grid().size() - k0));
            std::fill(std::begin(rows), std::end(rows), 0.0);
            for (int l = 0; l < n; ++l)
                for (int i = 0; i < 9; ++i)
                    rows[i * kernel::block_size + l] = the_grid()[k0 + std::size_t(l)].tensor[i];
            for (const FaultSlipDatum& f : data) {
                const kernel::Datum d = kernel::kernel_datum(f);
                k.score(rows, n, d, numbered.data(), entries);
                for (int l = 0; l < n; ++l) {
                    const float* tensor = the_grid()[k0 + std::size_t(l)].tensor;
                    if (!approximate_cosine(tensor, f)) {
                        EXPECT_EQ(entries[l], kernel::unsure);
                        continue;
                    }
                    ++read;
                    const double q = misfit_cosine(predicted_slip_direction(tensor, f.normal), f.slip);
                    const auto cell = [](double c) { return int((c - kernel::cell_origin) * kernel::cells_per_unit); };
                    bool reached = false;
                    for (int c = cell(q - bound); c <= cell(q + bound); ++c)
                        reached = reached || entries[l] == c % 100;
                    ASSERT_TRUE(reached) << vector_unit_name(k.unit) << ": cell " << int(entries[l])
                                         << " (mod 100) for cosine " << q;
                }
            }
        }
        EXPECT_GT(read, 50000u) << vector_unit_name(k.unit);
    }
}

// The grid's blocks of whole orientations, every step-th one.
std::vector<std::pair<std::size_t, std::unique_ptr<kernel::OrientationBlock>>> orientation_blocks(std::size_t step)
{
    std::vector<std::pair<std::size_t, std::unique_ptr<kernel::OrientationBlock>>> blocks;
    for (std::size_t k0 = 0; k0 + kernel::block_size <= the_grid().size(); k0 += step * kernel::block_size) {
        auto b = std::make_unique<kernel::OrientationBlock>();
        EXPECT_TRUE(kernel::orientation_block(&the_grid()[k0], kernel::block_size, *b)) << k0;
        blocks.emplace_back(k0, std::move(b));
    }
    return blocks;
}

// Data for the orientation kernels' bound: random planes and lineations, and
// planes normal to some grid orientations' principal axes and close to them,
// where the shear stress is small and the bound wide.
FaultSlipData data_near_the_axes()
{
    FaultSlipData data = random_valid_data(16, 12);
    std::mt19937_64 random(13);
    std::uniform_real_distribution<double> nudge(-1e-3, 1e-3);
    for (std::size_t k = 0; k < the_grid().size(); k += 59400 / 6 + 11) {
        const StressGridPoint& p = the_grid()[k];
        const RotationMatrix r = euler_rotation_matrix(p.euler_theta, p.euler_phi, p.euler_psi);
        for (int axis = 0; axis < 3; ++axis)
            for (double size : {0.0, 1.0, 30.0}) {
                double n[3];
                for (int c = 0; c < 3; ++c)
                    n[c] = r.m[axis][c] + size * nudge(random);
                const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                const DirectionCosines normal{float(n[0] / length), float(n[1] / length), float(n[2] / length)};
                const DirectionCosines other{r.m[(axis + 1) % 3][0], r.m[(axis + 1) % 3][1], r.m[(axis + 1) % 3][2]};
                data.push_back(datum_of_vectors(normal, normalize_vector(project_onto_plane(normal, other))));
            }
    }
    return data;
}

// The orientation kernels' bound against the actual differences over the
// whole grid: wherever y G is within the limit, the cosine lies within
// y G + orientation_rounding_error of the reference's.
TEST(FastFitness, OrientationCosineWithinItsBound)
{
    const FaultSlipData data = data_near_the_axes();
    double worst = 0.0; // the largest difference as a share of its bound
    std::size_t within = 0, pairs = 0;
    for (const auto& [k0, block] : orientation_blocks(1))
        for (const FaultSlipDatum& f : data) {
            const kernel::OrientationDatum d = kernel::orientation_datum(f, 1.0);
            for (int l = 0; l < kernel::block_size; ++l) {
                ++pairs;
                double bound;
                const double q = kernel::orientation_cosine(*block, d, l / kernel::ratios_per_orientation,
                                                            l % kernel::ratios_per_orientation, bound);
                if (!(bound <= kernel::orientation_limit))
                    continue;
                ++within;
                const float* tensor = the_grid()[k0 + std::size_t(l)].tensor;
                const double reference = misfit_cosine(predicted_slip_direction(tensor, f.normal), f.slip);
                worst = std::max(worst, std::fabs(q - reference) / (bound + kernel::orientation_rounding_error));
            }
        }
    EXPECT_LT(worst, 1.0);
    // The bound is wide only for planes with little shear stress.
    EXPECT_GT(double(within) / double(pairs), 0.98);
}

// A tensor that is not its orientation's (here one ratio's tensor moved by
// a few floats, or another ratio's) widens the bound of its orientation
// beyond the limit, so that the pair kernel scores it; a block whose runs
// do not share their angles is no orientation block.
TEST(FastFitness, OrientationBlocksMeasureTheirTensors)
{
    std::vector<StressGridPoint> points(the_grid().begin(), the_grid().begin() + kernel::block_size);
    kernel::OrientationBlock block;
    ASSERT_TRUE(kernel::orientation_block(points.data(), kernel::block_size, block));
    for (int o = 0; o < kernel::orientations_per_block; ++o)
        EXPECT_LT(block.mismatch[o], 3 * 0x1p-24) << o;

    // Point 5's largest entry two floats up: off by at least one and a half
    // floats from its ideal value.
    float& moved = *std::max_element(std::begin(points[5].tensor), std::end(points[5].tensor),
                                     [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    moved = std::nextafter(std::nextafter(moved, 4.0f * moved), 4.0f * moved);
    std::copy(std::begin(points[30].tensor), std::end(points[30].tensor), points[29].tensor);
    ASSERT_TRUE(kernel::orientation_block(points.data(), kernel::block_size, block));
    EXPECT_GT(block.mismatch[0], 1.5 * 0x1p-24 * std::fabs(moved));
    EXPECT_GT(block.mismatch[2], 0.05);
    // Every point of orientation 2 goes past the limit.
    const kernel::OrientationDatum d = kernel::orientation_datum(datum(30, 60, 100, 20, 'N'), 1.0);
    for (int i = 0; i < kernel::ratios_per_orientation; ++i) {
        double bound;
        kernel::orientation_cosine(block, d, 2, i, bound);
        EXPECT_GT(bound, kernel::orientation_limit) << i;
    }

    points[40].euler_psi = std::nextafter(points[40].euler_psi, 10.0f);
    EXPECT_FALSE(kernel::orientation_block(points.data(), kernel::block_size, block));
    EXPECT_FALSE(kernel::orientation_block(points.data(), kernel::block_size - 11, block));
}

// Each orientation kernel looks up the cell of its cosine in the table its
// bound picks: with the cells of the three tables numbered (table t, cell c
// as 33 t + c mod 33), every point it scores read the tightest table its
// bound allows, at a cell within that table's tolerance of the reference's
// cosine, or cell 1 where that lies below the tables' origin; in the layout
// of the cosine's steps over the whole range and in that of steps at small
// misfits only. And the cosine and bound it leaves for the other points keep
// the bound wherever it is within the limit.
TEST(FastFitness, OrientationKernelsReadTheCellOfTheCosine)
{
    constexpr int per_table = 33;
    struct Layout {
        const char* name;
        double origin, per_unit;
    };
    const Layout layouts[] = {{"whole range", kernel::cell_origin, 131072.0}, {"small misfits", 0.6875, 524288.0}};
    const double tolerances[] = {kernel::tight_cosine_tolerance, kernel::middle_cosine_tolerance,
                                 kernel::loose_cosine_tolerance};
    const auto kernels = available_kernels<kernel::OrientationKernel>(
        kernel::plain::score_orientations, kernel_of_unit(kernel::avx2::score_orientations),
        kernel_of_unit(kernel::avx512::score_orientations));
    const FaultSlipData data = data_near_the_axes();
    const auto blocks = orientation_blocks(5);
    std::int8_t entries[kernel::block_size];
    kernel::OrientationCosines found;
    for (const Layout& layout : layouts) {
        kernel::OrientationCells cells;
        cells.origin = layout.origin;
        cells.per_unit = layout.per_unit;
        cells.count = int((-kernel::cell_origin - layout.origin) * layout.per_unit);
        cells.offset = -layout.origin * layout.per_unit;
        std::vector<std::int8_t> numbered(std::size_t(kernel::orientation_table_count) * std::size_t(cells.count));
        for (std::size_t k = 0; k < numbered.size(); ++k)
            numbered[k] = std::int8_t(int(k / std::size_t(cells.count)) * per_table +
                                      int(k % std::size_t(cells.count)) % per_table);
        for (int t = 0; t < kernel::orientation_table_count; ++t) {
            numbered[std::size_t(t) * std::size_t(cells.count)] = kernel::unsure;
            numbered[std::size_t(t + 1) * std::size_t(cells.count) - 1] = kernel::unsure;
        }
        cells.cells = numbered.data();
        const auto cell = [&](double c) { return std::max(1, int((c - layout.origin) * layout.per_unit)); };
        for (const auto& k : kernels) {
            const std::string name = std::string(vector_unit_name(k.unit)) + ", " + layout.name;
            std::size_t read = 0, pairs = 0, below_origin = 0;
            std::size_t read_from[kernel::orientation_table_count] = {};
            double worst = 0.0;
            for (const auto& [k0, block] : blocks)
                for (const FaultSlipDatum& f : data) {
                    k.score(*block, kernel::orientation_datum(f, layout.per_unit), cells, entries, found);
                    for (int l = 0; l < kernel::block_size; ++l) {
                        ++pairs;
                        const float* tensor = the_grid()[k0 + std::size_t(l)].tensor;
                        const double q = misfit_cosine(predicted_slip_direction(tensor, f.normal), f.slip);
                        const int o = l / kernel::ratios_per_orientation, i = l % kernel::ratios_per_orientation;
                        const double bound = found.bound[i][o];
                        if (bound <= kernel::orientation_limit)
                            worst = std::max(worst, std::fabs(found.cosine[i][o] / layout.per_unit - q) /
                                                        (bound + kernel::orientation_rounding_error));
                        if (entries[l] == kernel::unsure)
                            continue;
                        ++read;
                        const int table = entries[l] / per_table;
                        const int expected = bound <= kernel::tight_limit ? 0 : bound <= kernel::middle_limit ? 1 : 2;
                        ASSERT_LE(bound, kernel::loose_limit) << name;
                        ASSERT_EQ(table, expected) << name << ": bound " << bound;
                        ++read_from[table];
                        bool reached = false;
                        for (int c = cell(q - tolerances[table]); c <= cell(q + tolerances[table]); ++c)
                            reached = reached || entries[l] % per_table == c % per_table;
                        ASSERT_TRUE(reached)
                            << name << ": cell " << int(entries[l]) << " (table and cell mod 33) for cosine " << q;
                        below_origin += q + tolerances[table] < layout.origin;
                    }
                }
            EXPECT_GT(double(read) / double(pairs), 0.98) << name;
            // Data near the axes give every table points to read.
            for (std::size_t count : read_from)
                EXPECT_GT(count, 0u) << name;
            if (layout.origin > kernel::cell_origin) {
                EXPECT_GT(below_origin, pairs / 10) << name;
            }
            EXPECT_LT(worst, 1.0) << name;
        }
    }
}

// ---------------------------------------------------------------------------
// Whole fills against the reference.

TEST(FastFitness, SameTablesAsTheReference)
{
    // Every fourth grid point (all stress ratios, turns and sigma3 axes),
    // which the block kernels score, and every fourth orientation whole,
    // which the orientation kernels score.
    const std::vector<StressGridPoint> points = grid_points(4), orientations = grid_orientations(4);

    FaultSlipData senses;
    // Every sense letter on planes of several attitudes, with lineations on
    // either side of the dip direction, along it and opposite to it.
    for (char sense : std::string("NRDSnrds"))
        for (const auto& [dd, dip, az, pl] :
             {std::tuple{137.0f, 61.0f, 117.0f, 59.5f}, std::tuple{90.0f, 45.0f, 0.0f, 0.0f},
              std::tuple{200.0f, 30.0f, 200.0f, 30.0f}, std::tuple{200.0f, 30.0f, 20.0f, 0.0f}})
            senses.push_back(datum(dd, dip, az, pl, sense));

    FaultSlipData flat_and_steep;
    for (float dd : {0.0f, 90.0f, 135.0f, 270.0f})
        for (char sense : {'N', 'D'}) {
            flat_and_steep.push_back(datum(dd, 0.0f, dd + 40.0f, 0.0f, sense));              // horizontal plane
            flat_and_steep.push_back(datum(dd, 90.0f, dd + 90.0f, 0.0f, sense));             // vertical, strike-slip
            flat_and_steep.push_back(datum(dd, 90.0f, dd, 90.0f, sense == 'N' ? 'R' : 'S')); // vertical, dip-slip
        }

    FaultSlipData any_vectors;
    std::mt19937_64 random(3);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (int i = 0; i < 8; ++i)
        any_vectors.push_back(datum(180.0f * (uniform(random) + 1), 45.0f * (uniform(random) + 1),
                                    180.0f * (uniform(random) + 1), 45.0f * uniform(random), "NRDS"[i % 4]));

    for (const auto& [pool, name] : {std::pair{&points, "points"}, std::pair{&orientations, "orientations"}}) {
        expect_same_as_reference(*pool, random_valid_data(10, 1), std::string("random valid data, ") + name);
        expect_same_as_reference(*pool, any_vectors, std::string("lineations off their planes, ") + name);
        expect_same_as_reference(*pool, senses, std::string("every sense letter, ") + name);
        expect_same_as_reference(*pool, flat_and_steep, std::string("horizontal and vertical planes, ") + name);
    }
}

// Planes without shear stress: normals along the principal axes of simple
// tensors (exactly no shear, and shear just above and below the 2^-22 where
// the reference calls it no direction), besides the grid's own such pairs.
TEST(FastFitness, PlanesWithoutShearStress)
{
    std::vector<StressGridPoint> points;
    const auto add = [&](std::initializer_list<float> tensor) {
        StressGridPoint p;
        std::copy(tensor.begin(), tensor.end(), p.tensor);
        points.push_back(p);
    };
    add({1, 0, 0, 0, 0.5f, 0, 0, 0, 0});
    add({1, 0, 0, 0, 1, 0, 0, 0, 0});
    add({0, 0, 0, 0, 0, 0, 0, 0, 0});
    add({1, 0, 0, 0, 0, 0, 0, 0, 1});
    for (float e : {1e-7f, 2e-7f, 3e-7f, 1e-6f, 1e-5f, 1e-3f})
        add({1, e, 0, e, 0.5f, 0, 0, 0, 0});
    for (std::size_t k = 0; k < 2 * 198; k += 11) // ratio 0 and 1, turns 0 to 170
        for (std::size_t r : {0u, 10u})
            points.push_back(the_grid()[k + r]);

    FaultSlipData data;
    for (DirectionCosines n : {DirectionCosines{1, 0, 0}, DirectionCosines{0, 1, 0}, DirectionCosines{0, 0, -1},
                               DirectionCosines{0.6f, 0.8f, 0}})
        for (DirectionCosines s :
             {DirectionCosines{0, 0, 1}, DirectionCosines{1, 0, 0}, DirectionCosines{0, 0.6f, 0.8f}})
            data.push_back(datum_of_vectors(n, s));
    // Horizontal planes as read from a file: their normals are vertical only
    // to float rounding.
    for (float dd : {0.0f, 33.0f, 90.0f})
        data.push_back(datum(dd, 0.0f, dd, 0.0f, 'N'));
    expect_same_as_reference(points, data, "planes without shear stress");

    // Whole orientations (ratios 0 to 1) against planes normal to their
    // principal axes, exactly as floats and nudged off them.
    const std::vector<StressGridPoint> orientations = grid_orientations(225);
    FaultSlipData on_the_axes;
    for (std::size_t k = 0; k < orientations.size(); k += 5 * kernel::ratios_per_orientation) {
        const StressGridPoint& p = orientations[k];
        const RotationMatrix r = euler_rotation_matrix(p.euler_theta, p.euler_phi, p.euler_psi);
        for (int axis = 0; axis < 3; ++axis)
            for (float nudge : {0.0f, 1e-7f, 1e-5f}) {
                const DirectionCosines n{r.m[axis][0] + nudge, r.m[axis][1], r.m[axis][2] - nudge};
                const int other = (axis + 1) % 3;
                on_the_axes.push_back(datum_of_vectors(n, {r.m[other][0], r.m[other][1], r.m[other][2]}));
            }
    }
    expect_same_as_reference(orientations, on_the_axes, "planes normal to the principal axes");
}

// Data whose misfit angle with one grid point is exactly a step's angle, the
// float before it or the float after it, for every step of every function.
TEST(FastFitness, DataOnTheSteps)
{
    // A pool of grid points (24 whole orientations, as the orientation
    // kernels take them, and 48 single points); the data are built on them.
    std::vector<StressGridPoint> pool = grid_orientations(225);
    for (std::size_t k = 5; k < the_grid().size(); k += 59400 / 48)
        pool.push_back(the_grid()[k]);
    std::mt19937_64 random(17);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);

    for (int number = 1; number <= weight_function_count; ++number) {
        const WeightFunction w = weight_function(number);
        const std::optional<MisfitSteps> steps = find_misfit_steps(w);
        ASSERT_TRUE(steps);
        FaultSlipData data;
        std::size_t targets = 0, hits = 0;
        for (float step : steps->angle)
            for (float target : {std::nextafter(step, 0.0f), step, std::nextafter(step, 4.0f)}) {
                ++targets;
                bool hit = false;
                for (int attempt = 0; attempt < 40 && !hit; ++attempt) {
                    const StressGridPoint& p = pool[random() % pool.size()];
                    const DirectionCosines n =
                        datum(360 * uniform(random), 10 + 70 * uniform(random), 0, 0, 'N').normal;
                    const DirectionCosines d = predicted_slip_direction(p.tensor, n);
                    if (d.x == 0 && d.y == 0 && d.z == 0)
                        continue;
                    // The slip at the target angle from d, about the axis
                    // d x n, then nudged by a few floats until the
                    // reference's angle is the target.
                    const DirectionCosines u = normalize_vector(d);
                    const double a[3] = {u.x, u.y, u.z};
                    double c[3] = {a[1] * n.z - a[2] * n.y, a[2] * n.x - a[0] * n.z, a[0] * n.y - a[1] * n.x};
                    const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
                    for (double& x : c)
                        x /= length;
                    const double th = target;
                    const float s0[3] = {float(std::cos(th) * a[0] + std::sin(th) * c[0]),
                                         float(std::cos(th) * a[1] + std::sin(th) * c[1]),
                                         float(std::cos(th) * a[2] + std::sin(th) * c[2])};
                    for (int i = 0; i < 13 * 13 * 13 && !hit; ++i) {
                        float s[3];
                        const int nudge[3] = {i % 13 - 6, i / 13 % 13 - 6, i / 169 - 6};
                        for (int k = 0; k < 3; ++k) {
                            s[k] = s0[k];
                            for (int m = 0; m < std::abs(nudge[k]); ++m)
                                s[k] = std::nextafter(s[k], nudge[k] > 0 ? 2.0f : -2.0f);
                        }
                        const DirectionCosines slip{s[0], s[1], s[2]};
                        if (angle_between_vectors(d, slip) == target) {
                            hit = true;
                            data.push_back(datum_of_vectors(n, slip));
                        }
                    }
                }
                hits += hit;
            }
        // Nearly every target is reached exactly (a few of the smallest
        // angles lie closer together than float vectors can resolve).
        EXPECT_GE(hits, targets - 6) << "function " << number;
        const Scores reference = reference_scores(pool, data, w);
        for (const FastFitnessOptions& way : every_way_to_fill())
            EXPECT_TRUE(same_scores(fast_scores(pool, data, w, way), reference, pool.size()))
                << "weight function " << number << ", " << way_name(way);
    }
}

// Inputs that the kernels' error bound does not cover take the exact path:
// normals not of unit length, a zero normal or slip, huge tensor entries. A
// weight function other than the four takes the reference's path.
TEST(FastFitness, InputsBeyondTheKernels)
{
    std::vector<StressGridPoint> points = grid_points(97);
    StressGridPoint huge = points[3];
    for (float& e : huge.tensor)
        e *= 1e30f;
    points.push_back(huge);
    FaultSlipData data = random_valid_data(3, 9);
    data.push_back(datum_of_vectors({2, 0, 0}, {0, 1, 0}));
    data.push_back(datum_of_vectors({0, 0, 0}, {0, 1, 0}));
    data.push_back(datum_of_vectors({0.6f, 0, 0.8f}, {0, 0, 0}));
    data.push_back(datum_of_vectors({0.6f, 0, 0.8001f}, {0.8f, 0, -0.6f}));
    expect_same_as_reference(points, data, "inputs beyond the kernels");

    struct Other {
        static double weight(float x) { return 0.5 * weight_linear(x) + 0.25; }
    };
    const Scores reference = reference_scores(points, data, Other::weight);
    FastFitnessReport report;
    EXPECT_TRUE(
        same_scores(fast_scores(points, data, Other::weight, {2, std::nullopt}, &report), reference, points.size()));
    EXPECT_FALSE(report.stepped);
}

TEST(FastFitness, NoDataGivesZeroFitness)
{
    std::vector<StressGridPoint> points = grid_points(1000);
    for (StressGridPoint& p : points)
        p.fitness = 7;
    const FastFitnessReport report =
        estimate_fitness_fast(points.data(), points.size(), {}, weight_cosine, nullptr, points.size());
    for (const StressGridPoint& p : points)
        EXPECT_EQ(p.fitness, 0);
    EXPECT_EQ(report.pairs, 0u);
}

// The fill is fast because the cells decide nearly every pair: the pair
// kernel and the exact path must stay rare on ordinary data, for the grid's
// whole orientations and for single points.
TEST(FastFitness, CellsDecideNearlyEveryPair)
{
    const FaultSlipData data = random_valid_data(20, 4);
    for (const auto& points : {grid_orientations(3), grid_points(3)})
        for (int number = 1; number <= weight_function_count; ++number) {
            FastFitnessReport report;
            fast_scores(points, data, weight_function(number), {}, &report);
            EXPECT_TRUE(report.stepped);
            EXPECT_EQ(report.pairs, points.size() * data.size());
            EXPECT_LT(double(report.pair_kernel_pairs) / double(report.pairs), 0.01) << number;
            EXPECT_LT(double(report.exact_cosine_pairs) / double(report.pairs), 0.005) << number;
        }
}

// A weight function that fails on one side of a fill: on the calling thread
// or on the threads the fill starts. The other side waits in its first call
// (a few seconds at most) until the failure has happened, so that both are
// at work when it does.
struct FailingWeight {
    static inline std::atomic<std::uint64_t> calls{0};
    static inline std::atomic<bool> failed{false};
    static inline std::thread::id caller;
    static inline bool fail_on_caller = true;

    static double weight(float x)
    {
        const std::uint64_t call = calls.fetch_add(1);
        if ((std::this_thread::get_id() == caller) == fail_on_caller) {
            failed = true;
            throw std::runtime_error("weight function failed");
        }
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (call == 0 && !failed && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        return weight_linear(x);
    }
};

// A failure on any thread of the fill reaches the caller, once every thread
// has stopped: nothing runs on once the fill has returned, and the other
// threads leave their runs early (they stop at their next datum once the
// failure is caught, so most pairs are never scored; how many are depends
// on how the threads are scheduled meanwhile).
TEST(FastFitness, AFailureOnAnyThreadReachesTheCaller)
{
    const std::vector<StressGridPoint> points = grid_points(1);
    const FaultSlipData data = random_valid_data(16, 31);
    const std::uint64_t pairs = points.size() * data.size();
    struct Case {
        bool fail_on_caller;
        int threads;
    };
    for (const Case& c : {Case{true, 1}, Case{true, 2}, Case{true, 3}, Case{false, 2}, Case{false, 3}}) {
        const std::string name = std::string(c.fail_on_caller ? "caller" : "started threads") + " failing, " +
                                 std::to_string(c.threads) + " threads";
        FailingWeight::calls = 0;
        FailingWeight::failed = false;
        FailingWeight::caller = std::this_thread::get_id();
        FailingWeight::fail_on_caller = c.fail_on_caller;
        std::vector<StressGridPoint> copy = points;
        std::vector<std::int8_t> table(points.size() * data.size());
        try {
            estimate_fitness_fast(copy.data(), copy.size(), data, FailingWeight::weight, table.data(), copy.size(),
                                  {c.threads, std::nullopt});
            ADD_FAILURE() << name << ": no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "weight function failed") << name;
        }
        const std::uint64_t calls = FailingWeight::calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(FailingWeight::calls, calls) << name << ": a thread still runs";
        EXPECT_LT(calls, pairs / 2) << name;
    }
}

// The program's fill: the whole grid, in place, against the reference fill
// and total_fitness.
TEST(FastFitness, WholeGridInPlace)
{
    const FaultSlipData data = random_valid_data(6, 2);
    auto fast = std::make_unique<StressGrid>(the_grid());
    auto reference = std::make_unique<StressGrid>(the_grid());
    FitnessTable fast_table, reference_table;
    fill_fitness_table(fast_table, int(data.size()));
    fill_fitness_table(reference_table, int(data.size()));
    estimate_fitness(*fast, data, weight_tangent, fast_table);
    estimate_fitness_reference(*reference, data, weight_tangent, reference_table);
    total_fitness(*reference, reference_table, int(data.size()));
    EXPECT_TRUE(std::equal(fast_table.begin(), fast_table.end(), reference_table.begin()));
    for (std::size_t k = 0; k < fast->size(); ++k)
        ASSERT_EQ((*fast)[k].fitness, (*reference)[k].fitness) << k;
}

// Without a table (what a run that answers nothing uses) the sums are the
// reference's all the same, for every weight function, on the whole grid.
// The sums alone, as the result file needs them, with the weight function's
// steps found by the fill, made ahead, or made ahead for another weight
// function (which the fill must not take).
TEST(FastFitness, SumsWithoutATable)
{
    const FaultSlipData data = random_valid_data(40, 3);
    for (int number = 1; number <= weight_function_count; ++number) {
        SCOPED_TRACE(number);
        auto reference = std::make_unique<StressGrid>(the_grid());
        FitnessTable reference_table;
        fill_fitness_table(reference_table, int(data.size()));
        estimate_fitness_reference(*reference, data, weight_function(number), reference_table);
        total_fitness(*reference, reference_table, int(data.size()));
        const WeightLookup own = look_up_weight(weight_function(number));
        const WeightLookup other = look_up_weight(weight_function(number % weight_function_count + 1));
        ASSERT_NE(own.cells, nullptr);
        for (const WeightLookup* lookup : {static_cast<const WeightLookup*>(nullptr), &own, &other}) {
            auto fast = std::make_unique<StressGrid>(the_grid());
            estimate_fitness_sums(*fast, data, weight_function(number), {}, lookup);
            for (std::size_t k = 0; k < fast->size(); ++k)
                ASSERT_EQ((*fast)[k].fitness, (*reference)[k].fitness) << k;
        }
    }
}

} // namespace
} // namespace tarsel
