// The inner loop of the fast fitness fill, one version per vector unit.
//
// Notation: for a grid point's tensor T (T(r, c) = tensor[c * 3 + r]) and a
// datum's normal n and normalised slip v (the floats the reference uses, as
// doubles), the traction is t = T n, the shear s = t - n (n . t) and the
// misfit cosine q = (s . v) / |s|.
//
// The kernels form t exactly as the reference does (the same exact products
// added in the same order, then rounded to float); from it they form
// s . v = t . w, with w = v - (n . v) n the slip's part along the plane, and
// |s|^2 = |t|^2 - (2 - |n|^2)(n . t)^2 in double, and q with an approximate
// 1 / |s|. The reference rounds s to float
// and normalises it twice with roundings to float.
//
// Error bound. A rounding to float moves a vector by at most 2^-24 of its
// length, and its unit vector by at most twice that. The reference's rounding
// of s turns the unit shear by 2 2^-24 and its two normalisations by 3 2^-24;
// the double sums of both sides add less than 2^-47 |t|^2 / |s|^2, and the
// approximate 1 / |s| (relative error below 2^-26) adds 2^-26. With the
// guard below (|t| <= 2^12 |s|) the reference's q and the kernels' differ by
// less than 5.8 2^-24 = 3.5e-7; cosine_tolerance = 2^-20 = 9.5e-7 leaves a
// factor 2.7. This holds for unit normals and tensors of moderate size; the
// caller sends anything else (kernel_input_ok) to the exact path. The test
// FastFitness.ApproximateCosineWithinBound measures the actual differences.
//
// This header is included by translation units compiled for different
// instruction sets, so it declares data and functions only and defines no
// inline code that the linker could merge across them.
#pragma once

#include <cstdint>

namespace tarsel {
struct FaultSlipDatum;
}

namespace tarsel::kernel {

// Grid points per block: the tensors of one block (9 rows of doubles) stay in
// the first-level cache while every datum is scored against them.
inline constexpr int block_size = 256;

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

// The cell table over the cosine: cell c covers
// [cell_origin + c / cells_per_unit, cell_origin + (c + 1) / cells_per_unit).
// Cells 0 and cell_count - 1 are always unsure: the kernels send points that
// failed the guard to cell 0.
inline constexpr double cell_origin = -1.0625;
inline constexpr double cells_per_unit = 262144.0;
inline constexpr int cell_count = 557056;
// A cell whose cosines (widened by cosine_tolerance) do not all share one
// entry holds this; no entry is below -100.
inline constexpr std::int8_t unsure = -128;

// One datum as the kernels read it.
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
// A datum as the kernels read it (defined in fitness_fast.cpp).
Datum kernel_datum(const FaultSlipDatum& datum);

// Scores count grid points (count <= block_size) of one block against one
// datum. tensor_rows holds 9 rows of block_size doubles, row c * 3 + r
// holding T(r, c) of each point, 64-byte aligned, zero beyond count. Writes
// the entry of every point that the cell table decides and `unsure` for the
// others; entries holds block_size.
using BlockKernel = void (*)(const double* tensor_rows, int count, const Datum& datum, const std::int8_t* cells,
                             std::int8_t* entries);

void score_block_plain(const double* tensor_rows, int count, const Datum& datum, const std::int8_t* cells,
                       std::int8_t* entries);
void score_block_avx2(const double* tensor_rows, int count, const Datum& datum, const std::int8_t* cells,
                      std::int8_t* entries);
void score_block_avx512(const double* tensor_rows, int count, const Datum& datum, const std::int8_t* cells,
                        std::int8_t* entries);

} // namespace tarsel::kernel
