// Vector operations with AVX2: on doubles, four lanes at a time, what the
// fast fill's kernels (fast_fill/kernel_body.h) ask of an instruction set;
// on integers, 16 or 32 bits a lane, what the answer's scoring kernel
// (answer/scoring_kernel_body.h) asks.
//
// Included only by units compiled with -mavx2 (fast_fill/kernel_avx2.cpp,
// answer/scoring_kernel_avx2.cpp) and called only on processors that have
// it. Everything here has internal linkage (an anonymous namespace inside
// the unit's own), so none of it can stand in for code the rest of the
// program runs.
#pragma once

#if !defined(__AVX2__)
#error "vector_ops_avx2.h belongs to a unit compiled for AVX2"
#endif

#include <cstdint>
#include <immintrin.h>

namespace tarsel::kernel::avx2 {
namespace {

struct VectorOps {
    using Vector = __m256d;
    // A comparison's outcome, lane by lane: all bits set where it holds.
    using Mask = __m256d;
    static constexpr int lanes = 4;

    // p aligned to a whole vector (32 bytes).
    static Vector load(const double* p) { return _mm256_load_pd(p); }
    static void store(double* p, Vector a) { _mm256_store_pd(p, a); }
    static Vector set1(double v) { return _mm256_set1_pd(v); }

    // Each rounded as IEEE double arithmetic rounds it: no fused
    // multiply-add (the unit is compiled with -ffp-contract=off).
    static Vector add(Vector a, Vector b) { return _mm256_add_pd(a, b); }
    static Vector sub(Vector a, Vector b) { return _mm256_sub_pd(a, b); }
    static Vector mul(Vector a, Vector b) { return _mm256_mul_pd(a, b); }
    // a b + c and c - a b, multiply and add apart: the unit is not compiled
    // for the processors' fused multiply-add, which AVX2 does not imply.
    static Vector mul_add(Vector a, Vector b, Vector c) { return add(mul(a, b), c); }
    static Vector neg_mul_add(Vector a, Vector b, Vector c) { return sub(c, mul(a, b)); }
    static Vector abs(Vector a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    // The larger of a and b, and b where either is NaN.
    static Vector max(Vector a, Vector b) { return _mm256_max_pd(a, b); }

    // Ordered comparisons: false where either side is NaN.
    static Mask less_equal(Vector a, Vector b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
    static Mask greater_equal(Vector a, Vector b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    // a where m holds, b elsewhere.
    static Vector select(Mask m, Vector a, Vector b) { return _mm256_blendv_pd(b, a, m); }
    static Mask both(Mask a, Mask b) { return _mm256_and_pd(a, b); }

    // The float round trip of the traction: each lane rounded to float and
    // stored at p (16-byte aligned), and floats read back as doubles.
    static void store_as_floats(float* p, Vector a) { _mm_store_ps(p, _mm256_cvtpd_ps(a)); }
    static Vector load_floats(const float* p) { return _mm256_cvtps_pd(_mm_load_ps(p)); }

    // Cell numbers: each lane cut toward zero to an int32 where keep holds
    // and 0 (a cell that is always unsure) where it fails, stored at p
    // (16-byte aligned). Failed lanes are cleared to +0.0 first, so that
    // whatever they held converts to 0. Lanes that keep must hold a number
    // in int32 range.
    static void store_cells(std::int32_t* p, Vector c, Mask keep)
    {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), _mm256_cvttpd_epi32(_mm256_and_pd(keep, c)));
    }

    // 1 / sqrt(x), the correctly rounded square root divided into 1: two
    // roundings, a relative error below 2^-52, far within the 2^-27 of the
    // orientation kernels and the 2^-26 of the block kernels (kernel.h), for
    // every positive x; NaN for x < 0 or NaN, +inf for 0. AVX2 has no
    // estimate in double, and the float one (relative error 1.5 2^-12,
    // refined by Newton steps) holds over the float range only, which the
    // orientation kernels' sums do not keep to.
    static Vector reciprocal_sqrt(Vector x) { return _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_sqrt_pd(x)); }

    // Integer lanes: 16 of int16 or 8 of int32, as each operation says.
    using Integers = __m256i;
    static constexpr int int16_lanes = 16;

    static Integers zero_integers() { return _mm256_setzero_si256(); }
    // int16_lanes int8 at p (any alignment), each sign-extended to a 16-bit
    // lane.
    static Integers widen_int8(const std::int8_t* p)
    {
        return _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    // int16_lanes int16 at p (any alignment).
    static Integers load_int16(const std::int16_t* p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    // The 16-bit lanes of a and b multiplied, each pair of neighbouring
    // products added into a 32-bit lane: exact, since two products of int16
    // never leave int32 but for -32768 squared twice.
    static Integers multiply_add_pairs(Integers a, Integers b) { return _mm256_madd_epi16(a, b); }
    // 32-bit lanes added, wrapping past int32 (the caller's sums stay in it).
    static Integers add_int32(Integers a, Integers b) { return _mm256_add_epi32(a, b); }
    // The sum of the 32-bit lanes, halving them.
    static std::int32_t sum_int32(Integers v)
    {
        __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
        s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
        return _mm_cvtsi128_si32(s);
    }
    // The sums of eight vectors' 32-bit lanes, transposed: s[r][q] is the
    // sum of v[q][r], one vector at a time: the accumulators of the scoring's
    // tile of two candidates by four resamples.
    static void sums_int32(const Integers (&v)[2][4], std::int32_t (&s)[4][2])
    {
        for (int q = 0; q < 2; ++q)
            for (int r = 0; r < 4; ++r)
                s[r][q] = sum_int32(v[q][r]);
    }
};

} // namespace
} // namespace tarsel::kernel::avx2
