// The scoring loop with AVX-512, 32 data at a time: four resamples by four
// candidates per pass. Compiled with -mavx512f -mavx512bw and called only
// when the processor has them.
#include "answer/scoring_kernel.h"

#include <immintrin.h>

namespace tarsel::answer::kernel::avx512 {

namespace {

inline __m512i entries_at(const std::int8_t* e, std::size_t j)
{
    return _mm512_cvtepi8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(e + j)));
}

inline __m512i counts_at(const std::int16_t* k, std::size_t j)
{
    return _mm512_loadu_si512(k + j);
}

// The sums of sixteen vectors' lanes, by halving them together: lane i of
// the result holds the sum of v[order[i]].
constexpr int order[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
inline __m512i sums_of(const __m512i v[16])
{
    __m512i w[8], u[4], z[2];
    // Halves: lanes 0-7 partial sums of v[2k], 8-15 of v[2k + 1].
    for (int k = 0; k < 8; ++k)
        w[k] = _mm512_add_epi32(_mm512_shuffle_i64x2(v[2 * k], v[2 * k + 1], 0x44),
                                _mm512_shuffle_i64x2(v[2 * k], v[2 * k + 1], 0xEE));
    // Quarters: 128-bit lane q holds four partial sums of v[4k + q].
    for (int k = 0; k < 4; ++k)
        u[k] = _mm512_add_epi32(_mm512_shuffle_i64x2(w[2 * k], w[2 * k + 1], 0x88),
                                _mm512_shuffle_i64x2(w[2 * k], w[2 * k + 1], 0xDD));
    // Pairs within each 128-bit lane (v[8k + q] in its even dwords,
    // v[8k + 4 + q] in its odd ones), then single sums.
    for (int k = 0; k < 2; ++k)
        z[k] = _mm512_add_epi32(_mm512_unpacklo_epi32(u[2 * k], u[2 * k + 1]),
                                _mm512_unpackhi_epi32(u[2 * k], u[2 * k + 1]));
    return _mm512_add_epi32(_mm512_unpacklo_epi64(z[0], z[1]), _mm512_unpackhi_epi64(z[0], z[1]));
}

// Four resamples from row r0 on against candidates c to c + 3 (or c
// alone): sixteen accumulators, each count and entry vector loaded once
// for four products.
constexpr int R = 4, C = 4;
template <int Candidates>
void tile(const ScoreTile& t, std::size_t r0, std::size_t c)
{
    const std::int8_t* e[C];
    for (int q = 0; q < C; ++q)
        e[q] = t.entries + (c + std::size_t(q < Candidates ? q : 0)) * t.stride;
    // acc[R q + r]: resample r0 + r, candidate c + q; summed together
    // (sums_of), the 128-bit lane r holds resample r0 + r's four
    // candidates in order, a piece of its row of scores. The loops are
    // unrolled whole so that the accumulators stay in registers.
    __m512i acc[16];
#pragma GCC unroll 16
    for (__m512i& a : acc)
        a = _mm512_setzero_si512();
    for (std::size_t j = t.begin; j < t.end; j += 32) {
        __m512i x[C];
#pragma GCC unroll 4
        for (int q = 0; q < Candidates; ++q)
            x[q] = entries_at(e[q], j);
#pragma GCC unroll 4
        for (std::size_t r = 0; r < R; ++r) {
            const __m512i kr = counts_at(t.counts + (r0 + r) * t.count_stride, j);
#pragma GCC unroll 4
            for (int q = 0; q < Candidates; ++q)
                acc[R * std::size_t(q) + r] =
                    _mm512_add_epi32(acc[R * std::size_t(q) + r], _mm512_madd_epi16(kr, x[q]));
        }
    }
    const __m512i sums = sums_of(acc);
    alignas(64) std::int32_t lanes[16];
    _mm512_store_si512(lanes, sums);
    if constexpr (Candidates == C) {
        static_assert(C == 4 && R == 4, "a 128-bit lane of sums a resample");
#pragma GCC unroll 4
        for (std::size_t r = 0; r < R; ++r) {
            __m128i* const row = reinterpret_cast<__m128i*>(t.scores + (r0 + r) * t.candidates + c);
            const __m128i lane = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 4 * r));
            _mm_storeu_si128(row, _mm_add_epi32(_mm_loadu_si128(row), lane));
        }
    } else {
        for (int i = 0; i < 16; ++i) {
            const int q = order[i] / R, r = order[i] % R;
            if (q < Candidates)
                t.scores[(r0 + std::size_t(r)) * t.candidates + c + std::size_t(q)] += lanes[i];
        }
    }
}

} // namespace

void add_scores(const ScoreTile& t)
{
    static_assert(row_padding % 32 == 0 && resample_block % R == 0, "whole vectors and tiles");
    std::size_t c = 0;
    for (; c + C <= t.candidates; c += C)
        for (std::size_t r0 = 0; r0 < t.resamples; r0 += R)
            tile<C>(t, r0, c);
    for (; c < t.candidates; ++c)
        for (std::size_t r0 = 0; r0 < t.resamples; r0 += R)
            tile<1>(t, r0, c);
}

} // namespace tarsel::answer::kernel::avx512
