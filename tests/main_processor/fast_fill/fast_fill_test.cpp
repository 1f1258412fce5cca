// The fast fitness fill against the reference fill, entry for entry and sum
// for sum: with every vector unit and several thread counts, on random data,
// on data built to sit on the weight functions' steps, on planes without
// shear stress and on inputs beyond the kernels' bounds.
#include "fast_fill/fast_fill.h"

#include "fast_fill/kernel.h"
#include "fast_fill/misfit_steps.h"
#include "fitness.h"
#include "orientation.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace tarsel {
namespace {

using test::datum;
using test::datum_of_vectors;
using test::random_valid_data;
using test::the_grid;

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
