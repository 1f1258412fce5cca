// The scoring loop for any processor; the compiler vectorises its inner
// product as far as the baseline instruction set allows.
#include "answer/scoring_kernel.h"

namespace tarsel::kernel::plain {

void add_scores(const answer::scoring::ScoreTile& t)
{
    for (std::size_t c = 0; c < t.candidates; ++c) {
        const std::int8_t* const e = t.entries + c * t.stride;
        for (std::size_t r = 0; r < t.resamples; ++r) {
            const std::int16_t* const k = t.counts + r * t.count_stride;
            std::int32_t sum = 0;
            for (std::size_t j = t.begin; j < t.end; ++j)
                sum += std::int32_t(k[j]) * std::int32_t(e[j]);
            t.scores[r * t.candidates + c] += sum;
        }
    }
}

} // namespace tarsel::kernel::plain
