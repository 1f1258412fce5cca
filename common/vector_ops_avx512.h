// Vector operations with AVX-512 (F, VL, BW, DQ): on doubles, eight lanes
// at a time, what the fast fill's kernels (fast_fill/kernel_body.h) ask of
// an instruction set; on integers, 16 or 32 bits a lane, what the answer's
// scoring kernel (answer/scoring_kernel_body.h) asks.
//
// Included only by units compiled for AVX-512 (fast_fill/kernel_avx512.cpp,
// answer/scoring_kernel_avx512.cpp) and called only on processors that have
// it. Everything here has internal linkage (an anonymous namespace inside
// the unit's own), so none of it can stand in for code the rest of the
// program runs.
#pragma once

#if !defined(__AVX512F__) || !defined(__AVX512VL__) || !defined(__AVX512BW__) || !defined(__AVX512DQ__)
#error "vector_ops_avx512.h belongs to a unit compiled for AVX-512"
#endif

#include <cstdint>
#include <immintrin.h>

namespace tarsel::kernel::avx512 {
namespace {

struct VectorOps {
    using Vector = __m512d;
    // A comparison's outcome, lane by lane.
    using Mask = __mmask8;
    static constexpr int lanes = 8;

    // p aligned to a whole vector (64 bytes).
    static Vector load(const double* p) { return _mm512_load_pd(p); }
    static void store(double* p, Vector a) { _mm512_store_pd(p, a); }
    static Vector set1(double v) { return _mm512_set1_pd(v); }

    // Each rounded as IEEE double arithmetic rounds it: no fused
    // multiply-add (the unit is compiled with -ffp-contract=off).
    static Vector add(Vector a, Vector b) { return _mm512_add_pd(a, b); }
    static Vector sub(Vector a, Vector b) { return _mm512_sub_pd(a, b); }
    static Vector mul(Vector a, Vector b) { return _mm512_mul_pd(a, b); }
    static Vector abs(Vector a) { return _mm512_abs_pd(a); }
    // The larger of a and b, and b where either is NaN. Masked with every
    // lane set, as reciprocal_sqrt below.
    static Vector max(Vector a, Vector b) { return _mm512_maskz_max_pd(0xFF, a, b); }
    // a b + c and c - a b, rounded once: written out where a bound allows
    // them, since the build never contracts on its own.
    static Vector mul_add(Vector a, Vector b, Vector c) { return _mm512_fmadd_pd(a, b, c); }
    static Vector neg_mul_add(Vector a, Vector b, Vector c) { return _mm512_fnmadd_pd(a, b, c); }

    // Ordered comparisons: false where either side is NaN.
    static Mask less_equal(Vector a, Vector b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
    static Mask greater_equal(Vector a, Vector b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
    // a where m holds, b elsewhere.
    static Vector select(Mask m, Vector a, Vector b) { return _mm512_mask_blend_pd(m, b, a); }
    static Mask both(Mask a, Mask b) { return Mask(a & b); }

    // The float round trip of the traction: each lane rounded to float and
    // stored at p (32-byte aligned), and floats read back as doubles.
    static void store_as_floats(float* p, Vector a) { _mm256_store_ps(p, _mm512_cvtpd_ps(a)); }
    static Vector load_floats(const float* p) { return _mm512_cvtps_pd(_mm256_load_ps(p)); }

    // Cell numbers: each lane cut toward zero to an int32 where keep holds
    // and 0 (a cell that is always unsure) where it fails, stored at p
    // (32-byte aligned). Lanes that keep must hold a number in int32 range.
    static void store_cells(std::int32_t* p, Vector c, Mask keep)
    {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), _mm512_maskz_cvttpd_epi32(keep, c));
    }

    // 1 / sqrt(x): the estimate, of relative error below 2^-14, and one
    // Newton step y (3 - x y^2) / 2, which turns a relative error e into
    // -(3/2) e^2 - e^3 / 2. For positive normal x the result errs by less
    // than (3/2) 2^-28 + 2^-42 from the step and 3 2^-53 from its roundings
    // (x / 2 is exact, then y^2, the fused 3/2 - (x / 2) y^2 and the last product):
    // below 0.76 2^-27, within the 2^-27 of the orientation kernels and the
    // 2^-26 of the block kernels (kernel.h). x = 0, x < 0, +inf and NaN give
    // NaN, which fails every ordered comparison.
    static Vector reciprocal_sqrt(Vector x)
    {
        // Masked with every lane set: the unmasked form leaves GCC warning
        // about lanes it never uses.
        const Vector y = _mm512_maskz_rsqrt14_pd(0xFF, x);
        return mul(y, neg_mul_add(mul(set1(0.5), x), mul(y, y), set1(1.5)));
    }

    // Integer lanes: 32 of int16 or 16 of int32, as each operation says.
    using Integers = __m512i;
    static constexpr int int16_lanes = 32;

    static Integers zero_integers() { return _mm512_setzero_si512(); }
    // int16_lanes int8 at p (any alignment), each sign-extended to a 16-bit
    // lane.
    static Integers widen_int8(const std::int8_t* p)
    {
        return _mm512_cvtepi8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    // int16_lanes int16 at p (any alignment).
    static Integers load_int16(const std::int16_t* p) { return _mm512_loadu_si512(p); }
    // The 16-bit lanes of a and b multiplied, each pair of neighbouring
    // products added into a 32-bit lane: exact, since two products of int16
    // never leave int32 but for -32768 squared twice.
    static Integers multiply_add_pairs(Integers a, Integers b) { return _mm512_madd_epi16(a, b); }
    // 32-bit lanes added, wrapping past int32 (the caller's sums stay in it).
    static Integers add_int32(Integers a, Integers b) { return _mm512_add_epi32(a, b); }
    // The sums of sixteen vectors' 32-bit lanes, transposed: s[r][q] is the
    // sum of v[q][r], the accumulators of the scoring's tile of four
    // candidates by four resamples. Halving them together, a shuffle and an add for every
    // two vectors a step, costs far less than summing each alone.
    static void sums_int32(const Integers (&v)[4][4], std::int32_t (&s)[4][4])
    {
        const Integers* const u = &v[0][0];
        Integers halves[8], quarters[4], pairs[2];
        // Halves: lanes 0-7 partial sums of u[2k], 8-15 of u[2k + 1].
        for (int k = 0; k < 8; ++k)
            halves[k] = add_int32(_mm512_shuffle_i64x2(u[2 * k], u[2 * k + 1], 0x44),
                                  _mm512_shuffle_i64x2(u[2 * k], u[2 * k + 1], 0xEE));
        // Quarters: 128-bit lane i holds four partial sums of u[4k + i].
        for (int k = 0; k < 4; ++k)
            quarters[k] = add_int32(_mm512_shuffle_i64x2(halves[2 * k], halves[2 * k + 1], 0x88),
                                    _mm512_shuffle_i64x2(halves[2 * k], halves[2 * k + 1], 0xDD));
        // Pairs within each 128-bit lane i (u[8k + i] in its even dwords,
        // u[8k + 4 + i] in its odd ones), then single sums: dword 4 i + q
        // the sum of u[4 q + i], which is v[q][i].
        for (int k = 0; k < 2; ++k)
            pairs[k] = add_int32(_mm512_unpacklo_epi32(quarters[2 * k], quarters[2 * k + 1]),
                                 _mm512_unpackhi_epi32(quarters[2 * k], quarters[2 * k + 1]));
        _mm512_storeu_si512(
            &s[0][0], add_int32(_mm512_unpacklo_epi64(pairs[0], pairs[1]), _mm512_unpackhi_epi64(pairs[0], pairs[1])));
    }
};

} // namespace
} // namespace tarsel::kernel::avx512
