// The inner loops of the fast fitness fill, one version per vector unit:
// what they read and write, their constants and their error bounds.
//
// For a grid point's tensor T (T(r, c) = tensor[c * 3 + r]) and a datum's
// normal n and normalised slip v, the traction is t = T n, the shear
// s = t - n (n . t) and the misfit cosine q = (s . v) / |s|. The kernels
// form q approximately and read its entry from a table of cells over the
// cosine (entry_by_cosine.h); a cell holds an entry only when every cosine
// within the kernel's tolerance of it has that entry. Their bounds on the
// distance from the reference's cosine, derived in docs/fast_fill.md:
//
// - Orientation kernels, for blocks of whole orientations: within
//   y G + orientation_rounding_error wherever y G <= orientation_limit,
//   with y their 1 / |s| and G = shear_turn (Delta + 2^-24 (|a| + Rmax |b|))
//   (Delta: how far the point's float tensor lies from its orientation's
//   ideal one). They read the cells of the tightest of their three tables
//   (2^-20, 2^-18, 2^-16) whose limit y G keeps.
// - Block kernels: within 7.25 2^-24 under their guard, within
//   cosine_tolerance (2^-20) with a factor 2.2 to spare.
// - Pair kernel: within 7 2^-24, within pair_cosine_tolerance (2^-21).
//
// They assume a 1 / |s| of relative error below 2^-27 (orientation
// kernels) and 2^-26 (block kernels); each unit's is stated where it is
// defined (kernel_plain.cpp, vector_ops_*.h). They hold for unit normals and
// tensors of moderate size; the caller sends anything else (datum_in_range,
// tensor_in_range) to the exact path. The tests FastFitness.ApproximateCosineWithinBound,
// FastFitness.OrientationCosineWithinItsBound and the two
// ...ReadTheCellOfTheCosine tests measure the actual differences.
//
// This header is included by units compiled for different instruction
// sets, so it declares data and functions only and defines no inline code
// that the linker could merge across them.
#pragma once

#include <cstdint>

namespace tarsel {
struct FaultSlipDatum;
struct StressGridPoint;
} // namespace tarsel

namespace tarsel::kernel {

// Grid points per block: a block's tensors (9 rows of doubles) or its
// orientations stay in the first-level cache while every datum is scored
// against them. A block of the grid is 24 whole orientations.
inline constexpr int ratios_per_orientation = 11;
inline constexpr int orientations_per_block = 24;
inline constexpr int block_size = ratios_per_orientation * orientations_per_block;

// The guard of the approximate cosine: a plane with (almost) no shear
// stress, |s| below 2^-20 (the reference calls it no direction below
// 2^-22) or below 2^-12 |t|, goes to the exact path.
inline constexpr double min_shear_squared = 0x1p-40;
inline constexpr double max_traction_to_shear_squared = 0x1p24;
inline constexpr double cosine_tolerance = 0x1p-20;
// What the kernels may be given: tensor entries at most this in size (the
// grid's are at most 2), normals of unit length within this.
inline constexpr double max_tensor_entry = 4.0;
inline constexpr double max_normal_length_error = 0x1p-20;
// Whether the kernels may score a datum: a unit normal (as every normal
// read from a data file is, within float rounding) and a finite slip.
bool datum_in_range(const FaultSlipDatum& datum);
// Whether they may score a tensor: entries of moderate size.
bool tensor_in_range(const float tensor[9]);

// The cell table of the block and pair kernels: cell c covers
// [cell_origin + c / cells_per_unit, cell_origin + (c + 1) / cells_per_unit).
// Cells 0 and cell_count - 1 are always unsure: the kernels send points that
// failed the guard to cell 0.
inline constexpr double cell_origin = -1.0625;
inline constexpr double cells_per_unit = 262144.0;
inline constexpr int cell_count = 557056;
// A cell whose cosines (widened by cosine_tolerance) do not all share one
// entry holds this; no entry is below -100.
inline constexpr std::int8_t unsure = -128;

// The cell tables of the orientation kernels: three tables of the same
// cells, one after the other, at three tolerances. Their cosine's bound
// varies from point to point (most are near 2^-22, a few near the limit),
// and a table's unsure cells around each step are the cell and twice its
// tolerance wide: each point reads the tightest table its bound allows, so
// that few land in an unsure cell.
//
// The cells lie where the weight function's steps do: from an origin below
// its first step (a multiple of 1/16, at least cell_origin) up to
// -cell_origin, as finely as a power of 2 per unit allows within
// max_orientation_cells cells (the tangent's steps all lie above a cosine
// of 0.7, which gives it cells four times finer than the cosine's). A cosine
// below the origin reads cell 1, sure only with the entry below the first
// step; cell 0 and the last cell are always unsure.
inline constexpr int orientation_table_count = 3;
inline constexpr int max_orientation_cells = 278528;
inline constexpr double max_orientation_cells_per_unit = 1048576.0;
struct OrientationCells {
    const std::int8_t* cells = nullptr; // the three tables, one after the other
    int count = 0;                      // cells in each
    double per_unit = 0.0;              // cells per unit of cosine, a power of 2
    double origin = 0.0;                // where cell 0 starts
    // -origin per_unit (exact, both dyadic): the cell of a cosine q in
    // cells is q + offset, cut to an integer.
    double offset = 0.0;
};
// What the reference's roundings, the double evaluation and the approximate
// 1 / |s| may add to the orientation kernels' cosine besides D / |s|.
inline constexpr double orientation_rounding_error = 6 * 0x1p-24 + 0x1p-26;
// Where y G is at most this, the bound holds (D / |s| <= 2^-15).
inline constexpr double orientation_limit = 0x1p-16 - orientation_rounding_error;
// The tables' tolerances, tightest first, and the largest y G that may read
// each.
inline constexpr double tight_cosine_tolerance = 0x1p-20;
inline constexpr double middle_cosine_tolerance = 0x1p-18;
inline constexpr double loose_cosine_tolerance = 0x1p-16;
inline constexpr double tight_limit = tight_cosine_tolerance - orientation_rounding_error;
inline constexpr double middle_limit = middle_cosine_tolerance - orientation_rounding_error;
inline constexpr double loose_limit = loose_cosine_tolerance - orientation_rounding_error;
static_assert(tight_limit > 0 && tight_limit < middle_limit && middle_limit < loose_limit);
static_assert(loose_limit <= orientation_limit);
// G = shear_turn (Delta + 2^-24 (|a| + Rmax |b|)): D / |s| with room for
// the second order and the roundings of the factors.
inline constexpr double shear_turn = 1.01;
// Added to every Delta measured.
inline constexpr double tensor_mismatch_floor = 0x1p-35;

// One datum as the block and pair kernels read it.
// w is formed from the slip normalised as the reference normalises it,
// times cells_per_unit (a power of 2, so exactly), which makes the kernels'
// cosine come out in cells.
struct Datum {
    double n[3];  // normal
    double w[3];  // scaled slip less its part along the normal
    double kappa; // 2 - |n|^2
};
// The cell of a scaled cosine q is q + cell_offset, cut to an integer.
inline constexpr double cell_offset = -cell_origin * cells_per_unit;
// A datum as the kernels read it.
Datum kernel_datum(const FaultSlipDatum& datum);

// A block of whole orientations as the orientation kernels read it; lane o
// is orientation o, point o * ratios_per_orientation + i of the block is its
// ratio i. 64-byte aligned.
struct alignas(64) OrientationBlock {
    double c0[3][orientations_per_block]; // first row of the rotation
    double c1[3][orientations_per_block]; // second row
    double c0c0[orientations_per_block], c1c1[orientations_per_block], c0c1[orientations_per_block];
    // Delta (with its floor) and Rmax of each orientation.
    double mismatch[orientations_per_block];
    double largest_ratio[orientations_per_block];
    double ratio[ratios_per_orientation][orientations_per_block];
};

// Fills b from count points when they are a block of whole orientations
// (block_size points, each run of ratios_per_orientation sharing its Euler
// angles, finite tensors and ratios); false otherwise.
bool orientation_block(const StressGridPoint* points, int count, OrientationBlock& b);

// One datum as the orientation kernels read it: v times cells_per_unit
// (the tables', a power of 2, so exactly), so that their cosine comes out
// in cells.
struct OrientationDatum {
    double n[3];
    double v[3];
    double nv;    // n . v
    double kappa; // 2 - |n|^2
    double cells_per_unit;
};
OrientationDatum orientation_datum(const FaultSlipDatum& datum, double cells_per_unit);

// What an orientation kernel found for every point: its cosine in cells
// and y G, by ratio i and orientation o. The error bound holds where
// bound <= orientation_limit; there the cosine is within
// bound + orientation_rounding_error of the reference's (elsewhere either
// may be anything, NaN included).
struct alignas(64) OrientationCosines {
    double cosine[ratios_per_orientation][orientations_per_block];
    double bound[ratios_per_orientation][orientations_per_block];
};

// Scores the block_size points of an orientation block against one datum
// (its v scaled by the cells' per_unit): writes the entry of every point
// that its table's cell decides and `unsure` for the others (entries holds
// block_size), and every point's cosine and bound, for the points the cells
// leave.
using OrientationKernel = void (*)(const OrientationBlock& block, const OrientationDatum& datum,
                                   const OrientationCells& cells, std::int8_t* entries, OrientationCosines& found);

// The orientation kernels' cosine of point o * ratios_per_orientation + i
// with one datum, one point at a time (with an exact 1 / |s|), and its y G
// in bound.
double orientation_cosine(const OrientationBlock& block, const OrientationDatum& datum, int o, int i, double& bound);

// The pair kernel: one point's cosine with one datum as the block kernels
// form it, with an exact 1 / |s| (within pair_cosine_tolerance of the
// reference's), or NaN when it fails their guard.
double pair_cosine(const float tensor[9], const Datum& datum);
inline constexpr double pair_cosine_tolerance = 0x1p-21;

// Scores count grid points (count <= block_size) of one block against one
// datum. tensor_rows holds 9 rows of block_size doubles, row c * 3 + r
// holding T(r, c) of each point, 64-byte aligned, zero beyond count. Writes
// the entry of every point that the cell table decides and `unsure` for the
// others; entries holds block_size.
using BlockKernel = void (*)(const double* tensor_rows, int count, const Datum& datum, const std::int8_t* cells,
                             std::int8_t* entries);

// The kernels of each vector unit, in a namespace of their own: the wide
// units are compiled for their instruction sets and export nothing else, so
// that no code of theirs can stand in for code the rest of the program runs.
namespace plain {
void score_orientations(const OrientationBlock& block, const OrientationDatum& datum, const OrientationCells& cells,
                        std::int8_t* entries, OrientationCosines& found);
void score_block(const double* tensor_rows, int count, const Datum& datum, const std::int8_t* cells,
                 std::int8_t* entries);
} // namespace plain
namespace avx2 {
void score_orientations(const OrientationBlock& block, const OrientationDatum& datum, const OrientationCells& cells,
                        std::int8_t* entries, OrientationCosines& found);
void score_block(const double* tensor_rows, int count, const Datum& datum, const std::int8_t* cells,
                 std::int8_t* entries);
} // namespace avx2
namespace avx512 {
void score_orientations(const OrientationBlock& block, const OrientationDatum& datum, const OrientationCells& cells,
                        std::int8_t* entries, OrientationCosines& found);
void score_block(const double* tensor_rows, int count, const Datum& datum, const std::int8_t* cells,
                 std::int8_t* entries);
} // namespace avx512

} // namespace tarsel::kernel
