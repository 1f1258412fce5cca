// The inner loops with AVX-512, eight points at a time. Compiled with
// -mavx512f -mavx512vl -mavx512bw -mavx512dq and called only when the
// processor has them. No fused multiply-add: the traction must round as the
// reference's does.
#include "fast_fill/kernel.h"

#include <immintrin.h>

namespace tarsel::kernel {

namespace {

// Internal to this unit, so never merged with code for other processors.
inline __m512d add(__m512d a, __m512d b)
{
    return _mm512_add_pd(a, b);
}
inline __m512d sub(__m512d a, __m512d b)
{
    return _mm512_sub_pd(a, b);
}
inline __m512d mul(__m512d a, __m512d b)
{
    return _mm512_mul_pd(a, b);
}
// (a0 b0 + a1 b1) + a2 b2, in that order.
inline __m512d dot(__m512d a0, __m512d a1, __m512d a2, __m512d b0, __m512d b1, __m512d b2)
{
    return add(add(mul(a0, b0), mul(a1, b1)), mul(a2, b2));
}
inline __m512d row(const double* rows, int r, int l)
{
    return _mm512_load_pd(rows + r * block_size + l);
}
inline __m512d magnitude(__m512d a)
{
    return _mm512_abs_pd(a);
}

static_assert(orientations_per_block % 8 == 0, "whole vectors of orientations");

} // namespace

void avx512::score_block(const double* rows, int count, const Datum& d, const std::int8_t* cells, std::int8_t* entries)
{
    const __m512d n0 = _mm512_set1_pd(d.n[0]), n1 = _mm512_set1_pd(d.n[1]), n2 = _mm512_set1_pd(d.n[2]);
    const __m512d w0 = _mm512_set1_pd(d.w[0]), w1 = _mm512_set1_pd(d.w[1]), w2 = _mm512_set1_pd(d.w[2]);
    const __m512d kappa = _mm512_set1_pd(d.kappa);
    const __m512d min_ss = _mm512_set1_pd(min_shear_squared);
    const __m512d ratio = _mm512_set1_pd(max_traction_to_shear_squared);
    const __m512d half = _mm512_set1_pd(0.5), three_halves = _mm512_set1_pd(1.5);
    const __m512d offset = _mm512_set1_pd(cell_offset);
    const __m256i no_cell = _mm256_setzero_si256();

    // In stages over slices of 64 points: each stage's loop has short chains
    // of dependent instructions, so the processor overlaps its iterations.
    constexpr int slice = 64;
    alignas(64) float t0s[slice], t1s[slice], t2s[slice];
    alignas(64) std::int32_t cell[slice];
    const int padded = (count + 7) & ~7;
    for (int base = 0; base < padded; base += slice) {
        const int n = padded - base < slice ? padded - base : slice;
        // The traction as the reference rounds it: the same products added
        // in the same order, then rounded to float.
        for (int i = 0; i < n; i += 8) {
            const int l = base + i;
            _mm256_store_ps(t0s + i,
                            _mm512_cvtpd_ps(dot(row(rows, 0, l), row(rows, 3, l), row(rows, 6, l), n0, n1, n2)));
            _mm256_store_ps(t1s + i,
                            _mm512_cvtpd_ps(dot(row(rows, 1, l), row(rows, 4, l), row(rows, 7, l), n0, n1, n2)));
            _mm256_store_ps(t2s + i,
                            _mm512_cvtpd_ps(dot(row(rows, 2, l), row(rows, 5, l), row(rows, 8, l), n0, n1, n2)));
        }
        for (int i = 0; i < n; i += 8) {
            const __m512d t0 = _mm512_cvtps_pd(_mm256_load_ps(t0s + i));
            const __m512d t1 = _mm512_cvtps_pd(_mm256_load_ps(t1s + i));
            const __m512d t2 = _mm512_cvtps_pd(_mm256_load_ps(t2s + i));
            const __m512d nt = dot(n0, n1, n2, t0, t1, t2);
            const __m512d tt = dot(t0, t1, t2, t0, t1, t2);
            const __m512d ss = sub(tt, mul(mul(kappa, nt), nt));
            const __m512d sv = dot(t0, t1, t2, w0, w1, w2);
            const __mmask8 ok =
                _mm512_cmp_pd_mask(ss, min_ss, _CMP_GE_OQ) & _mm512_cmp_pd_mask(tt, mul(ratio, ss), _CMP_LE_OQ);
            // 1 / |s|: the estimate (relative error below 2^-14) and one
            // Newton step, which squares the error.
            __m512d y = _mm512_maskz_rsqrt14_pd(0xFF, ss);
            y = mul(y, sub(three_halves, mul(mul(half, ss), mul(y, y))));
            const __m256i c = _mm512_cvttpd_epi32(add(mul(sv, y), offset));
            _mm256_store_si256(reinterpret_cast<__m256i*>(cell + i), _mm256_mask_mov_epi32(no_cell, ok, c));
        }
        // A byte load per point: on some processors a gather is slower.
#pragma GCC unroll 8
        for (int i = 0; i < n; ++i)
            entries[base + i] = cells[cell[i]];
    }
}

void avx512::score_orientations(const OrientationBlock& b, const OrientationDatum& d, const std::int8_t* coarse_cells,
                                std::int8_t* entries, OrientationCosines& found)
{
    const __m512d n0 = _mm512_set1_pd(d.n[0]), n1 = _mm512_set1_pd(d.n[1]), n2 = _mm512_set1_pd(d.n[2]);
    const __m512d v0 = _mm512_set1_pd(d.v[0]), v1 = _mm512_set1_pd(d.v[1]), v2 = _mm512_set1_pd(d.v[2]);
    const __m512d nv = _mm512_set1_pd(d.nv), kappa = _mm512_set1_pd(d.kappa);
    const __m512d turn = _mm512_set1_pd(shear_turn), ulp = _mm512_set1_pd(0x1p-24);
    const __m512d limit = _mm512_set1_pd(coarse_limit), offset = _mm512_set1_pd(coarse_cell_offset);
    const __m512d half = _mm512_set1_pd(0.5), three_halves = _mm512_set1_pd(1.5);

    // Cells first, lane by lane, then the table: the two loops overlap
    // better apart than interleaved.
    alignas(64) std::int32_t cell[ratios_per_orientation][orientations_per_block];
    for (int o = 0; o < orientations_per_block; o += 8) {
        const auto at = [o](const double* lanes) { return _mm512_load_pd(lanes + o); };
        const __m512d c00 = at(b.c0[0]), c01 = at(b.c0[1]), c02 = at(b.c0[2]);
        const __m512d c10 = at(b.c1[0]), c11 = at(b.c1[1]), c12 = at(b.c1[2]);
        const __m512d a = dot(c00, c01, c02, n0, n1, n2), bn = dot(c10, c11, c12, n0, n1, n2);
        const __m512d av = dot(c00, c01, c02, v0, v1, v2), bv = dot(c10, c11, c12, v0, v1, v2);
        const __m512d alpha = mul(a, sub(av, mul(a, nv))), beta = mul(bn, sub(bv, mul(bn, nv)));
        const __m512d aa = mul(a, a), bb = mul(bn, bn), ab = mul(a, bn);
        const __m512d gamma = mul(aa, sub(at(b.c0c0), mul(kappa, aa)));
        const __m512d epsilon = mul(bb, sub(at(b.c1c1), mul(kappa, bb)));
        const __m512d delta2 = mul(add(ab, ab), sub(at(b.c0c1), mul(kappa, ab)));
        const __m512d G =
            mul(turn, add(at(b.mismatch), mul(ulp, add(magnitude(a), mul(at(b.largest_ratio), magnitude(bn))))));
        for (int i = 0; i < ratios_per_orientation; ++i) {
            const __m512d R = at(b.ratio[i]);
            const __m512d ss = add(gamma, mul(R, add(delta2, mul(R, epsilon))));
            // 1 / |s|: the estimate (relative error below 2^-14) and one
            // Newton step, which squares the error.
            __m512d y = _mm512_maskz_rsqrt14_pd(0xFF, ss);
            y = mul(y, sub(three_halves, mul(mul(half, ss), mul(y, y))));
            // An ordered comparison: NaN (no shear, or a tensor not its
            // orientation's) fails it and goes to cell 0, which is unsure.
            const __m512d bound = mul(y, G), q = mul(add(alpha, mul(R, beta)), y);
            _mm512_store_pd(&found.cosine[i][o], q);
            _mm512_store_pd(&found.bound[i][o], bound);
            const __mmask8 ok = _mm512_cmp_pd_mask(bound, limit, _CMP_LE_OQ);
            const __m256i c = _mm512_maskz_cvttpd_epi32(ok, add(q, offset));
            _mm256_store_si256(reinterpret_cast<__m256i*>(&cell[i][o]), c);
        }
    }
    for (int o = 0; o < orientations_per_block; ++o)
#pragma GCC unroll 11
        for (int i = 0; i < ratios_per_orientation; ++i)
            entries[o * ratios_per_orientation + i] = coarse_cells[cell[i][o]];
}

} // namespace tarsel::kernel
