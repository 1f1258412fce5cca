// The inner loops with AVX2, four points at a time. Compiled with -mavx2 and
// called only when the processor has it. No fused multiply-add: the traction
// must round as the reference's does.
#include "fast_fill/kernel.h"

#include <immintrin.h>

namespace tarsel::kernel {

namespace {

// Internal to this unit, so never merged with code for other processors.
inline __m256d add(__m256d a, __m256d b)
{
    return _mm256_add_pd(a, b);
}
inline __m256d sub(__m256d a, __m256d b)
{
    return _mm256_sub_pd(a, b);
}
inline __m256d mul(__m256d a, __m256d b)
{
    return _mm256_mul_pd(a, b);
}
// (a0 b0 + a1 b1) + a2 b2, in that order.
inline __m256d dot(__m256d a0, __m256d a1, __m256d a2, __m256d b0, __m256d b1, __m256d b2)
{
    return add(add(mul(a0, b0), mul(a1, b1)), mul(a2, b2));
}
inline __m256d row(const double* rows, int r, int l)
{
    return _mm256_load_pd(rows + r * block_size + l);
}
inline __m256d magnitude(__m256d a)
{
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a);
}

static_assert(orientations_per_block % 4 == 0, "whole vectors of orientations");

} // namespace

void avx2::score_block(const double* rows, int count, const Datum& d, const std::int8_t* cells, std::int8_t* entries)
{
    const __m256d n0 = _mm256_set1_pd(d.n[0]), n1 = _mm256_set1_pd(d.n[1]), n2 = _mm256_set1_pd(d.n[2]);
    const __m256d w0 = _mm256_set1_pd(d.w[0]), w1 = _mm256_set1_pd(d.w[1]), w2 = _mm256_set1_pd(d.w[2]);
    const __m256d kappa = _mm256_set1_pd(d.kappa);
    const __m256d min_ss = _mm256_set1_pd(min_shear_squared);
    const __m256d ratio = _mm256_set1_pd(max_traction_to_shear_squared);
    const __m256d half = _mm256_set1_pd(0.5), three_halves = _mm256_set1_pd(1.5);
    const __m256d offset = _mm256_set1_pd(cell_offset);

    // In stages over slices of 64 points: each stage's loop has short chains
    // of dependent instructions, so the processor overlaps its iterations.
    constexpr int slice = 64;
    alignas(32) float t0s[slice], t1s[slice], t2s[slice];
    alignas(32) std::int32_t cell[slice];
    const int padded = (count + 3) & ~3;
    for (int base = 0; base < padded; base += slice) {
        const int n = padded - base < slice ? padded - base : slice;
        // The traction as the reference rounds it: the same products added
        // in the same order, then rounded to float.
        for (int i = 0; i < n; i += 4) {
            const int l = base + i;
            _mm_store_ps(t0s + i, _mm256_cvtpd_ps(dot(row(rows, 0, l), row(rows, 3, l), row(rows, 6, l), n0, n1, n2)));
            _mm_store_ps(t1s + i, _mm256_cvtpd_ps(dot(row(rows, 1, l), row(rows, 4, l), row(rows, 7, l), n0, n1, n2)));
            _mm_store_ps(t2s + i, _mm256_cvtpd_ps(dot(row(rows, 2, l), row(rows, 5, l), row(rows, 8, l), n0, n1, n2)));
        }
        for (int i = 0; i < n; i += 4) {
            const __m256d t0 = _mm256_cvtps_pd(_mm_load_ps(t0s + i));
            const __m256d t1 = _mm256_cvtps_pd(_mm_load_ps(t1s + i));
            const __m256d t2 = _mm256_cvtps_pd(_mm_load_ps(t2s + i));
            const __m256d nt = dot(n0, n1, n2, t0, t1, t2);
            const __m256d tt = dot(t0, t1, t2, t0, t1, t2);
            const __m256d ss = sub(tt, mul(mul(kappa, nt), nt));
            const __m256d sv = dot(t0, t1, t2, w0, w1, w2);
            const __m256d ok =
                _mm256_and_pd(_mm256_cmp_pd(ss, min_ss, _CMP_GE_OQ), _mm256_cmp_pd(tt, mul(ratio, ss), _CMP_LE_OQ));
            // 1 / |s|: the float estimate (relative error 1.5 2^-12; ss is
            // far inside the float range here) and two Newton steps, each
            // squaring the error.
            __m256d y = _mm256_cvtps_pd(_mm_rsqrt_ps(_mm256_cvtpd_ps(ss)));
            const __m256d h = mul(half, ss);
            y = mul(y, sub(three_halves, mul(h, mul(y, y))));
            y = mul(y, sub(three_halves, mul(h, mul(y, y))));
            const __m128i c = _mm256_cvttpd_epi32(add(mul(sv, y), offset));
            // Points that failed the guard go to cell 0, which is unsure.
            const __m256 ok32 = _mm256_castpd_ps(ok);
            const __m128i keep = _mm_castps_si128(
                _mm_shuffle_ps(_mm256_castps256_ps128(ok32), _mm256_extractf128_ps(ok32, 1), _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_store_si128(reinterpret_cast<__m128i*>(cell + i), _mm_and_si128(c, keep));
        }
        // A byte load per point: on some processors a gather is slower.
#pragma GCC unroll 8
        for (int i = 0; i < n; ++i)
            entries[base + i] = cells[cell[i]];
    }
}

void avx2::score_orientations(const OrientationBlock& b, const OrientationDatum& d, const std::int8_t* coarse_cells,
                              std::int8_t* entries, OrientationCosines& found)
{
    const __m256d n0 = _mm256_set1_pd(d.n[0]), n1 = _mm256_set1_pd(d.n[1]), n2 = _mm256_set1_pd(d.n[2]);
    const __m256d v0 = _mm256_set1_pd(d.v[0]), v1 = _mm256_set1_pd(d.v[1]), v2 = _mm256_set1_pd(d.v[2]);
    const __m256d nv = _mm256_set1_pd(d.nv), kappa = _mm256_set1_pd(d.kappa);
    const __m256d turn = _mm256_set1_pd(shear_turn), ulp = _mm256_set1_pd(0x1p-24);
    const __m256d limit = _mm256_set1_pd(coarse_limit), offset = _mm256_set1_pd(coarse_cell_offset);
    const __m256d one = _mm256_set1_pd(1.0);

    alignas(32) std::int32_t cell[ratios_per_orientation][orientations_per_block];
    for (int o = 0; o < orientations_per_block; o += 4) {
        const auto at = [o](const double* lanes) { return _mm256_load_pd(lanes + o); };
        const __m256d c00 = at(b.c0[0]), c01 = at(b.c0[1]), c02 = at(b.c0[2]);
        const __m256d c10 = at(b.c1[0]), c11 = at(b.c1[1]), c12 = at(b.c1[2]);
        const __m256d a = dot(c00, c01, c02, n0, n1, n2), bn = dot(c10, c11, c12, n0, n1, n2);
        const __m256d av = dot(c00, c01, c02, v0, v1, v2), bv = dot(c10, c11, c12, v0, v1, v2);
        const __m256d alpha = mul(a, sub(av, mul(a, nv))), beta = mul(bn, sub(bv, mul(bn, nv)));
        const __m256d aa = mul(a, a), bb = mul(bn, bn), ab = mul(a, bn);
        const __m256d gamma = mul(aa, sub(at(b.c0c0), mul(kappa, aa)));
        const __m256d epsilon = mul(bb, sub(at(b.c1c1), mul(kappa, bb)));
        const __m256d delta2 = mul(add(ab, ab), sub(at(b.c0c1), mul(kappa, ab)));
        const __m256d G =
            mul(turn, add(at(b.mismatch), mul(ulp, add(magnitude(a), mul(at(b.largest_ratio), magnitude(bn))))));
        for (int i = 0; i < ratios_per_orientation; ++i) {
            const __m256d R = at(b.ratio[i]);
            // 1 / |s| to the last bit or so: AVX2 has no double estimate.
            const __m256d y = _mm256_div_pd(one, _mm256_sqrt_pd(add(gamma, mul(R, add(delta2, mul(R, epsilon))))));
            const __m256d bound = mul(y, G), q = mul(add(alpha, mul(R, beta)), y);
            _mm256_store_pd(&found.cosine[i][o], q);
            _mm256_store_pd(&found.bound[i][o], bound);
            // An ordered comparison: NaN fails it.
            const __m256d ok = _mm256_cmp_pd(bound, limit, _CMP_LE_OQ);
            // Failed points read cell 0 (unsure); the others' cells are in
            // range by the bound.
            const __m256d c = _mm256_and_pd(ok, add(q, offset));
            _mm_store_si128(reinterpret_cast<__m128i*>(&cell[i][o]), _mm256_cvttpd_epi32(c));
        }
    }
    for (int o = 0; o < orientations_per_block; ++o)
#pragma GCC unroll 11
        for (int i = 0; i < ratios_per_orientation; ++i)
            entries[o * ratios_per_orientation + i] = coarse_cells[cell[i][o]];
}

} // namespace tarsel::kernel
