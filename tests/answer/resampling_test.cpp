#include "answer/resampling.h"

#include "answer/random.h"
#include "answer/scoring_kernel.h"
#include "answer_testing.h"
#include "fitness_fast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>

namespace tarsel::answer {
namespace {

// The scores of a tile summed one product at a time.
std::vector<std::int32_t> scores_by_hand(const kernel::ScoreTile& t)
{
    std::vector<std::int32_t> s(kernel::resample_block * t.candidates);
    for (std::size_t r = 0; r < kernel::resample_block; ++r)
        for (std::size_t c = 0; c < t.candidates; ++c)
            for (std::size_t j = t.begin; j < t.end; ++j)
                s[r * t.candidates + c] += t.counts[r * t.count_stride + j] * t.entries[c * t.stride + j];
    return s;
}

// Every vector unit's kernel sums exactly what the products add up to, for
// odd and even candidate counts, parts of rows, and the extreme entries and
// counts (100 times 32767 in one lane pair).
TEST(ScoringKernel, EveryVectorUnitSumsExactly)
{
    struct Kernel {
        VectorUnit unit;
        kernel::AddScores add;
    };
    std::vector<Kernel> kernels{{VectorUnit::plain, kernel::add_scores_plain}};
#if defined(TARSEL_X86_KERNELS)
    kernels.push_back({VectorUnit::avx2, kernel::add_scores_avx2});
    kernels.push_back({VectorUnit::avx512, kernel::add_scores_avx512});
#endif
    Xoshiro256 random(7, 0);
    struct Shape {
        std::size_t candidates, stride, begin, end;
        bool extreme;
    };
    const Shape shapes[] = {{1, 64, 0, 64, false},
                            {2, 64, 0, 64, true},
                            {7, 192, 64, 192, false},
                            {16, 320, 0, 320, false},
                            {33, 448, 128, 384, true}};
    for (const Shape& shape : shapes) {
        std::vector<std::int8_t> entries(shape.candidates * shape.stride);
        std::vector<std::int16_t> counts(kernel::resample_block * shape.stride);
        for (std::int8_t& e : entries)
            e = shape.extreme ? std::int8_t(random.below(2) ? 100 : -100) : std::int8_t(int(random.below(201)) - 100);
        for (std::int16_t& k : counts)
            k = shape.extreme ? std::int16_t(random.below(2) ? 32767 : 0) : std::int16_t(random.below(5));
        const std::vector<std::int32_t> start(kernel::resample_block * shape.candidates, 12345);
        kernel::ScoreTile tile{entries.data(), shape.stride, shape.candidates, counts.data(),
                               shape.stride,   shape.begin,  shape.end,        nullptr};
        std::vector<std::int32_t> expected = scores_by_hand(tile);
        for (std::int32_t& e : expected)
            e += 12345;
        for (const Kernel& k : kernels) {
            if (!vector_unit_available(k.unit))
                continue;
            SCOPED_TRACE(vector_unit_name(k.unit));
            std::vector<std::int32_t> scores = start;
            tile.scores = scores.data();
            k.add(tile);
            EXPECT_EQ(scores, expected) << shape.candidates << " candidates";
        }
    }
}

} // namespace
} // namespace tarsel::answer
