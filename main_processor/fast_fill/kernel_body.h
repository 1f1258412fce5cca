// The block and orientation kernels, written once over the vector
// operations of an instruction set (vector_ops_*.h): kernel_avx2.cpp and
// kernel_avx512.cpp instantiate them, each compiled for its own unit.
//
// Ops provides Vector (lanes doubles) and Mask, load / store / set1,
// add / sub / mul / abs / max, mul_add (a b + c) / neg_mul_add (c - a b),
// fused where the unit has them, less_equal / greater_equal / both /
// select, the float round trip store_as_floats / load_floats, store_cells
// (cut to int32, 0 where a mask fails) and reciprocal_sqrt (relative error
// below 2^-27).
//
// Internal linkage throughout, and nothing from the standard library: a
// template or inline function shared with the rest of the program, left
// out of line here, would be code for this unit's processors that the
// linker might pick for every caller. The templates here are always
// inlined into the unit's two kernels, so that every function the unit
// defines, at any optimisation, lies in its own namespace (the test
// kernel_symbols checks the object files).
#pragma once

#include "fast_fill/kernel.h"

#include <cstdint>

namespace tarsel::kernel {
namespace {

// (a0 b0 + a1 b1) + a2 b2, in that order, as the reference adds a traction.
template <class Ops>
[[gnu::always_inline]] inline typename Ops::Vector dot(typename Ops::Vector a0, typename Ops::Vector a1,
                                                       typename Ops::Vector a2, typename Ops::Vector b0,
                                                       typename Ops::Vector b1, typename Ops::Vector b2)
{
    return Ops::add(Ops::add(Ops::mul(a0, b0), Ops::mul(a1, b1)), Ops::mul(a2, b2));
}

// a0 b0 + a1 b1 + a2 b2 with fused multiply-adds where the unit has them,
// for the orientation kernels: their bound takes every operation as
// rounded, and a fused one is a multiply and an add with the multiply
// exact, a case it covers (docs/fast_fill.md, section 4). The traction of
// the block kernels must round as the reference's does: dot above.
template <class Ops>
[[gnu::always_inline]] inline typename Ops::Vector fused_dot(typename Ops::Vector a0, typename Ops::Vector a1,
                                                             typename Ops::Vector a2, typename Ops::Vector b0,
                                                             typename Ops::Vector b1, typename Ops::Vector b2)
{
    return Ops::mul_add(a2, b2, Ops::mul_add(a1, b1, Ops::mul(a0, b0)));
}

// The block kernel (BlockKernel in kernel.h): the traction as the reference
// rounds it, then s . v = t . w and |s|^2 = |t|^2 - kappa (n . t)^2 in
// double, and the cosine in cells with an approximate 1 / |s|.
template <class Ops>
[[gnu::always_inline]] inline void score_block(const double* rows, int count, const Datum& d, const std::int8_t* cells,
                                               std::int8_t* entries)
{
    using Vector = typename Ops::Vector;
    static_assert((Ops::lanes & (Ops::lanes - 1)) == 0 && block_size % Ops::lanes == 0, "whole vectors of points");
    const Vector n0 = Ops::set1(d.n[0]), n1 = Ops::set1(d.n[1]), n2 = Ops::set1(d.n[2]);
    const Vector w0 = Ops::set1(d.w[0]), w1 = Ops::set1(d.w[1]), w2 = Ops::set1(d.w[2]);
    const Vector kappa = Ops::set1(d.kappa), offset = Ops::set1(cell_offset);
    const Vector min_ss = Ops::set1(min_shear_squared), ratio = Ops::set1(max_traction_to_shear_squared);

    // In stages over slices of 64 points: each stage's loop has short chains
    // of dependent instructions, so the processor overlaps its iterations.
    constexpr int slice = 64;
    alignas(64) float t0s[slice], t1s[slice], t2s[slice];
    alignas(64) std::int32_t cell[slice];
    const int padded = (count + Ops::lanes - 1) & ~(Ops::lanes - 1);
    for (int base = 0; base < padded; base += slice) {
        const int n = padded - base < slice ? padded - base : slice;
        // The traction as the reference rounds it: the same products added
        // in the same order, then rounded to float.
        for (int i = 0; i < n; i += Ops::lanes) {
            // T(r, c) of these points is row c * 3 + r.
            const double* const T = rows + base + i;
            Ops::store_as_floats(t0s + i, dot<Ops>(Ops::load(T), Ops::load(T + 3 * block_size),
                                                   Ops::load(T + 6 * block_size), n0, n1, n2));
            Ops::store_as_floats(t1s + i, dot<Ops>(Ops::load(T + 1 * block_size), Ops::load(T + 4 * block_size),
                                                   Ops::load(T + 7 * block_size), n0, n1, n2));
            Ops::store_as_floats(t2s + i, dot<Ops>(Ops::load(T + 2 * block_size), Ops::load(T + 5 * block_size),
                                                   Ops::load(T + 8 * block_size), n0, n1, n2));
        }
        for (int i = 0; i < n; i += Ops::lanes) {
            const Vector t0 = Ops::load_floats(t0s + i), t1 = Ops::load_floats(t1s + i);
            const Vector t2 = Ops::load_floats(t2s + i);
            const Vector nt = dot<Ops>(n0, n1, n2, t0, t1, t2);
            const Vector tt = dot<Ops>(t0, t1, t2, t0, t1, t2);
            const Vector ss = Ops::sub(tt, Ops::mul(Ops::mul(kappa, nt), nt));
            const Vector sv = dot<Ops>(t0, t1, t2, w0, w1, w2);
            // The guard: points that fail it go to cell 0, which is unsure.
            const auto ok = Ops::both(Ops::greater_equal(ss, min_ss), Ops::less_equal(tt, Ops::mul(ratio, ss)));
            Ops::store_cells(cell + i, Ops::add(Ops::mul(sv, Ops::reciprocal_sqrt(ss)), offset), ok);
        }
        // A byte load per point: on some processors a gather is slower.
#pragma GCC unroll 8
        for (int i = 0; i < n; ++i)
            entries[base + i] = cells[cell[i]];
    }
}

// The orientation kernel (OrientationKernel in kernel.h): for lanes
// orientations at a time, a, b and the five coefficients once, then for
// each ratio R the cosine (alpha + R beta) / sqrt(gamma + R (delta2 +
// R epsilon)) in cells and its bound y G, which picks the table. Below:
// whether the tables start above the lowest cosines, which then read cell 1.
template <class Ops, bool Below>
[[gnu::always_inline]] inline void score_orientations_in(const OrientationBlock& b, const OrientationDatum& d,
                                                         const OrientationCells& cells, std::int8_t* entries,
                                                         OrientationCosines& found)
{
    using Vector = typename Ops::Vector;
    static_assert(orientations_per_block % Ops::lanes == 0, "whole vectors of orientations");
    const Vector n0 = Ops::set1(d.n[0]), n1 = Ops::set1(d.n[1]), n2 = Ops::set1(d.n[2]);
    const Vector v0 = Ops::set1(d.v[0]), v1 = Ops::set1(d.v[1]), v2 = Ops::set1(d.v[2]);
    const Vector nv = Ops::set1(d.nv), kappa = Ops::set1(d.kappa);
    const Vector turn = Ops::set1(shear_turn), ulp = Ops::set1(0x1p-24);
    const Vector tight = Ops::set1(tight_limit), middle = Ops::set1(middle_limit), loose = Ops::set1(loose_limit);
    // Where each table starts, in cells, with the offset of the origin, and
    // the cosine in cells below which cell 1 is read.
    const Vector tight_start = Ops::set1(cells.offset);
    const Vector middle_start = Ops::set1(cells.offset + cells.count);
    const Vector loose_start = Ops::set1(cells.offset + 2.0 * cells.count);
    [[maybe_unused]] const Vector lowest = Ops::set1(1.0 - cells.offset);

    // In a local: the entries' byte stores could otherwise change it, for
    // all the compiler knows.
    const std::int8_t* const table = cells.cells;

    // Cells first, lane by lane, then the table: the two loops overlap
    // better apart than interleaved.
    alignas(64) std::int32_t cell[ratios_per_orientation][orientations_per_block];
    for (int o = 0; o < orientations_per_block; o += Ops::lanes) {
        const Vector c00 = Ops::load(b.c0[0] + o), c01 = Ops::load(b.c0[1] + o), c02 = Ops::load(b.c0[2] + o);
        const Vector c10 = Ops::load(b.c1[0] + o), c11 = Ops::load(b.c1[1] + o), c12 = Ops::load(b.c1[2] + o);
        const Vector a = fused_dot<Ops>(c00, c01, c02, n0, n1, n2), bn = fused_dot<Ops>(c10, c11, c12, n0, n1, n2);
        const Vector av = fused_dot<Ops>(c00, c01, c02, v0, v1, v2), bv = fused_dot<Ops>(c10, c11, c12, v0, v1, v2);
        const Vector alpha = Ops::mul(a, Ops::neg_mul_add(a, nv, av));
        const Vector beta = Ops::mul(bn, Ops::neg_mul_add(bn, nv, bv));
        const Vector aa = Ops::mul(a, a), bb = Ops::mul(bn, bn), ab = Ops::mul(a, bn);
        const Vector gamma = Ops::mul(aa, Ops::neg_mul_add(kappa, aa, Ops::load(b.c0c0 + o)));
        const Vector epsilon = Ops::mul(bb, Ops::neg_mul_add(kappa, bb, Ops::load(b.c1c1 + o)));
        const Vector delta2 = Ops::mul(Ops::add(ab, ab), Ops::neg_mul_add(kappa, ab, Ops::load(b.c0c1 + o)));
        const Vector G = Ops::mul(
            turn,
            Ops::add(Ops::load(b.mismatch + o),
                     Ops::mul(ulp, Ops::add(Ops::abs(a), Ops::mul(Ops::load(b.largest_ratio + o), Ops::abs(bn))))));
        for (int i = 0; i < ratios_per_orientation; ++i) {
            const Vector R = Ops::load(b.ratio[i] + o);
            const Vector y = Ops::reciprocal_sqrt(Ops::mul_add(R, Ops::mul_add(R, epsilon, delta2), gamma));
            const Vector bound = Ops::mul(y, G), q = Ops::mul(Ops::mul_add(R, beta, alpha), y);
            Ops::store(&found.cosine[i][o], q);
            Ops::store(&found.bound[i][o], bound);
            // Ordered comparisons: NaN (no shear, or a tensor not its
            // orientation's) fails them and goes to cell 0, which is unsure;
            // the cells of the others are in range by the bound (max keeps
            // a NaN cosine, its second operand, for the same mask).
            const Vector start = Ops::select(Ops::less_equal(bound, tight), tight_start,
                                             Ops::select(Ops::less_equal(bound, middle), middle_start, loose_start));
            Vector in_cells = q;
            if constexpr (Below)
                in_cells = Ops::max(lowest, q);
            Ops::store_cells(&cell[i][o], Ops::add(in_cells, start), Ops::less_equal(bound, loose));
        }
    }
    for (int o = 0; o < orientations_per_block; ++o)
#pragma GCC unroll 11
        for (int i = 0; i < ratios_per_orientation; ++i)
            entries[o * ratios_per_orientation + i] = table[cell[i][o]];
}

// Tables over every cosine spare the kernel its max.
template <class Ops>
[[gnu::always_inline]] inline void score_orientations(const OrientationBlock& b, const OrientationDatum& d,
                                                      const OrientationCells& cells, std::int8_t* entries,
                                                      OrientationCosines& found)
{
    if (cells.origin > cell_origin)
        score_orientations_in<Ops, true>(b, d, cells, entries, found);
    else
        score_orientations_in<Ops, false>(b, d, cells, entries, found);
}

} // namespace
} // namespace tarsel::kernel
