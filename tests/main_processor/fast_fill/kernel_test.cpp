// The fast fill's kernels, of every vector unit the processor has: their
// approximate cosine against the reference's over the whole grid, within the
// bounds fast_fill/kernel.h states, and the cells they read.
#include "fast_fill/kernel.h"

#include "common/vector_unit.h"
#include "fitness.h"
#include "orientation.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tarsel {
namespace {

using test::datum;
using test::datum_of_vectors;
using test::random_valid_data;
using test::the_grid;

// The kernels' approximate cosine.

// The pair kernel's cosine, nothing when it fails the kernels' guard.
std::optional<double> approximate_cosine(const float tensor[9], const FaultSlipDatum& f)
{
    const double q = kernel::pair_cosine(tensor, kernel::kernel_datum(f));
    return std::isnan(q) ? std::nullopt : std::optional<double>(q);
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

} // namespace
} // namespace tarsel
