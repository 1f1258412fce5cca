// The scoring loop with AVX2, 16 data at a time: four resamples by two
// candidates per pass. Compiled with -mavx2 and called only when the
// processor has it.
#include "answer/scoring_kernel.h"

#include <immintrin.h>

namespace tarsel::answer::kernel::avx2 {

namespace {

inline __m256i entries_at(const std::int8_t* e, std::size_t j)
{
    return _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + j)));
}

inline __m256i counts_at(const std::int16_t* k, std::size_t j)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k + j));
}

inline std::int32_t sum_of(__m256i v)
{
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}

// Four resamples from row r0 on, against candidates c and c + 1 (or c
// alone).
template <int Candidates>
void tile4(const ScoreTile& t, std::size_t r0, std::size_t c)
{
    const std::int8_t* const e0 = t.entries + c * t.stride;
    const std::int8_t* const e1 = e0 + (Candidates > 1 ? t.stride : 0);
    const std::int16_t* k[4];
    for (int r = 0; r < 4; ++r)
        k[r] = t.counts + (r0 + std::size_t(r)) * t.count_stride;
    __m256i acc[4][2];
    for (auto& row : acc)
        row[0] = row[1] = _mm256_setzero_si256();
    for (std::size_t j = t.begin; j < t.end; j += 16) {
        const __m256i a = entries_at(e0, j);
        const __m256i b = Candidates > 1 ? entries_at(e1, j) : a;
        for (int r = 0; r < 4; ++r) {
            const __m256i kr = counts_at(k[r], j);
            acc[r][0] = _mm256_add_epi32(acc[r][0], _mm256_madd_epi16(kr, a));
            if (Candidates > 1)
                acc[r][1] = _mm256_add_epi32(acc[r][1], _mm256_madd_epi16(kr, b));
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int q = 0; q < Candidates; ++q)
            t.scores[(r0 + std::size_t(r)) * t.candidates + c + std::size_t(q)] += sum_of(acc[r][q]);
}

} // namespace

void add_scores(const ScoreTile& t)
{
    static_assert(resample_block % 4 == 0 && row_padding % 16 == 0, "whole tiles");
    std::size_t c = 0;
    for (; c + 2 <= t.candidates; c += 2)
        for (std::size_t r0 = 0; r0 < t.resamples; r0 += 4)
            tile4<2>(t, r0, c);
    if (c < t.candidates)
        for (std::size_t r0 = 0; r0 < t.resamples; r0 += 4)
            tile4<1>(t, r0, c);
}

} // namespace tarsel::answer::kernel::avx2
