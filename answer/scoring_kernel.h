// The inner loop of the resampling: the fitness of leading candidates
// under resampled data, an integer matrix product.
//
// A resample counts how often it drew each datum (counts, int16); a
// candidate's fitness under it is the sum over the data of count times
// the candidate's table entry (int8, -100 to 100). Every product and sum
// is exact in int32 (at most 32767 draws of 100), so the kernels of every
// vector unit give the same scores, bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarsel::answer::scoring {

// Resamples are scored in whole blocks of this many.
inline constexpr std::size_t resample_block = 8;
// Rows of entries and counts are padded with zeros to a multiple of this.
inline constexpr std::size_t row_padding = 64;

// Adds to scores[r * candidates + c] (r < resamples, a multiple of
// resample_block) the sum over the data j in [begin, end) of
// counts[r * count_stride + j] times entries[c * stride + j]; begin and end
// multiples of row_padding. Candidate by candidate, so that a candidate's
// entries of the part are read from memory once and then from the nearest
// cache by every resample in turn.
struct ScoreTile {
    const std::int8_t* entries;
    std::size_t stride;
    std::size_t candidates;
    const std::int16_t* counts;
    std::size_t count_stride;
    std::size_t resamples;
    std::size_t begin, end;
    std::int32_t* scores;
};
using AddScores = void (*)(const ScoreTile& tile);

} // namespace tarsel::answer::scoring

// One per vector unit, each in the namespace of everything compiled for it
// (common/vector_unit.h); the wide ones are compiled for their unit alone
// and called only where the processor has it.
namespace tarsel::kernel {
namespace plain {
void add_scores(const answer::scoring::ScoreTile& tile);
}
#if defined(TARSEL_X86_KERNELS)
namespace avx2 {
void add_scores(const answer::scoring::ScoreTile& tile);
}
namespace avx512 {
void add_scores(const answer::scoring::ScoreTile& tile);
}
#endif
} // namespace tarsel::kernel
