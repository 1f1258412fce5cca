// The inner loop with AVX2, four points at a time. Compiled with -mavx2 and
// called only when the processor has it. No fused multiply-add: the traction
// must round as the reference's does.
#include "fitness_kernel.h"

#include <immintrin.h>

namespace tarsel::kernel {

namespace {

// Internal to this unit, so never merged with code for other processors.
inline __m256d add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
inline __m256d sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
inline __m256d mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
// (a0 b0 + a1 b1) + a2 b2, in that order.
inline __m256d dot(__m256d a0, __m256d a1, __m256d a2, __m256d b0, __m256d b1, __m256d b2)
{
    return add(add(mul(a0, b0), mul(a1, b1)), mul(a2, b2));
}
inline __m256d row(const double* rows, int r, int l) { return _mm256_load_pd(rows + r * block_size + l); }

} // namespace

void score_block_avx2(const double* rows, int count, const Datum& d, const std::int8_t* cells,
                      std::int8_t* entries)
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
            const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(ss, min_ss, _CMP_GE_OQ),
                                             _mm256_cmp_pd(tt, mul(ratio, ss), _CMP_LE_OQ));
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
            const __m128i keep = _mm_castps_si128(_mm_shuffle_ps(
                _mm256_castps256_ps128(ok32), _mm256_extractf128_ps(ok32, 1), _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_store_si128(reinterpret_cast<__m128i*>(cell + i), _mm_and_si128(c, keep));
        }
        // A byte load per point: on some processors a gather is slower.
#pragma GCC unroll 8
        for (int i = 0; i < n; ++i)
            entries[base + i] = cells[cell[i]];
    }
}

} // namespace tarsel::kernel
