#include "answer/resampling.h"

#include "answer/random.h"
#include "answer/scoring_kernel.h"
#include "common/error.h"
#include "common/vector_unit.h"
#include "testing/answer_testing.h"
#include "testing/synthetic_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace tarsel::answer {
namespace {

// The scores of a tile summed one product at a time.
std::vector<std::int32_t> scores_by_hand(const scoring::ScoreTile& t)
{
    std::vector<std::int32_t> s(t.resamples * t.candidates);
    for (std::size_t r = 0; r < t.resamples; ++r)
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
        scoring::AddScores add;
    };
    std::vector<Kernel> kernels{{VectorUnit::plain, kernel::plain::add_scores}};
#if defined(TARSEL_X86_KERNELS)
    kernels.push_back({VectorUnit::avx2, kernel::avx2::add_scores});
    kernels.push_back({VectorUnit::avx512, kernel::avx512::add_scores});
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
        const std::size_t resamples = 2 * scoring::resample_block;
        std::vector<std::int16_t> counts(resamples * shape.stride);
        for (std::int8_t& e : entries)
            e = shape.extreme ? std::int8_t(random.below(2) ? 100 : -100) : std::int8_t(int(random.below(201)) - 100);
        for (std::int16_t& k : counts)
            k = shape.extreme ? std::int16_t(random.below(2) ? 32767 : 0) : std::int16_t(random.below(5));
        const std::vector<std::int32_t> start(resamples * shape.candidates, 12345);
        scoring::ScoreTile tile{entries.data(), shape.stride, shape.candidates, counts.data(), shape.stride,
                                resamples,      shape.begin,  shape.end,        nullptr};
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

// The generators' published reference outputs: SplitMix64 from seed 0 and
// xoshiro256** from the state {1, 2, 3, 4}.
TEST(Random, ReferenceSequences)
{
    SplitMix64 split(0);
    EXPECT_EQ(split.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(split.next(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(split.next(), 0x06C45D188009454Full);
    Xoshiro256 x({1, 2, 3, 4});
    EXPECT_EQ(x.next(), 11520ull);
    EXPECT_EQ(x.next(), 0ull);
    EXPECT_EQ(x.next(), 1509978240ull);
    EXPECT_EQ(x.next(), 1215971899390074240ull);
}

// below(n) is the high word of next() times n: in range, and as even as a
// chi-square test over 10 cells of 100000 draws tells.
TEST(Random, IndexBelowN)
{
    Xoshiro256 a(42, 0), b(42, 0);
    for (std::uint32_t n : {1u, 2u, 3u, 37u, 32767u}) {
        for (int i = 0; i < 1000; ++i) {
            const std::uint64_t word = b.next();
            const std::uint32_t k = a.below(n);
            ASSERT_LT(k, n);
            // The high word of the 128-bit product, written as two halves.
            const std::uint64_t high = (word >> 32) * n + (((word & 0xFFFFFFFFull) * n) >> 32);
            ASSERT_EQ(k, std::uint32_t(high >> 32));
        }
    }
    std::array<int, 10> cells{};
    for (int i = 0; i < 100000; ++i)
        ++cells[a.below(10)];
    double chi2 = 0.0;
    for (int c : cells)
        chi2 += (c - 10000.0) * (c - 10000.0) / 10000.0;
    EXPECT_LT(chi2, 27.9); // the 0.1% point of chi-square with 9 degrees of freedom
}

TEST(Random, StreamsOfOneSeedAndSeedsDiffer)
{
    Xoshiro256 a(1, 0), b(1, 1), c(2, 0), d(1, 0);
    const std::uint64_t first = a.next();
    EXPECT_NE(first, b.next());
    EXPECT_NE(first, c.next());
    EXPECT_EQ(first, d.next());
}

TEST(DrawCounts, AsManyDrawsAsData)
{
    for (std::size_t n : {1u, 2u, 10u, 1000u}) {
        std::vector<std::int16_t> counts(n, -1), again(n), other(n);
        draw_counts(9, 3, n, counts.data());
        draw_counts(9, 3, n, again.data());
        draw_counts(9, 4, n, other.data());
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), int(n));
        EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [](std::int16_t k) { return k >= 0; }));
        EXPECT_EQ(counts, again);
        if (n > 2) {
            EXPECT_NE(counts, other);
        }
    }
    // About 1 - 1/e of the data are drawn at least once.
    std::vector<std::int16_t> counts(10000);
    draw_counts(5, 0, counts.size(), counts.data());
    const auto drawn = std::count_if(counts.begin(), counts.end(), [](std::int16_t k) { return k > 0; });
    EXPECT_NEAR(double(drawn) / 10000.0, 1.0 - std::exp(-1.0), 0.015);
}

// Candidates with random rows, scored for each resample one draw at a time.
LeadingCandidates random_candidates(std::size_t data_count, int count, std::uint64_t seed)
{
    LeadingCandidates l;
    l.data_count = data_count;
    l.stride = row_stride(data_count);
    for (int c = 0; c < count; ++c)
        l.rank.push_back(grid_point_count - count + c);
    l.entries.assign(std::size_t(count) * l.stride, 0);
    Xoshiro256 random(seed, 99);
    for (int c = 0; c < count; ++c)
        for (std::size_t j = 0; j < data_count; ++j)
            l.entries[std::size_t(c) * l.stride + j] = std::int8_t(int(random.below(21)) * 10 - 100);
    return l;
}

std::vector<std::int32_t> bests_by_hand(const LeadingCandidates& l, int resamples, std::uint64_t seed)
{
    std::vector<std::int32_t> bests;
    for (int r = 0; r < resamples; ++r) {
        Xoshiro256 random(seed, std::uint64_t(r));
        std::vector<std::int32_t> score(l.rank.size());
        for (std::size_t draw = 0; draw < l.data_count; ++draw) {
            const std::size_t j = random.below(std::uint32_t(l.data_count));
            for (std::size_t c = 0; c < l.rank.size(); ++c)
                score[c] += l.entries[c * l.stride + j];
        }
        std::size_t top = 0;
        for (std::size_t c = 0; c < score.size(); ++c)
            if (score[c] >= score[top])
                top = c; // ties to the later line of the result file
        bests.push_back(l.rank[top]);
    }
    return bests;
}

TEST(ResampledBestRanks, AsEachResampleScoresItsDraws)
{
    struct Case {
        std::size_t data;
        int candidates, resamples;
    };
    // Entries in steps of 10 make ties common.
    const Case cases[] = {{1, 5, 3}, {7, 3, 70}, {37, 50, 130}, {200, 129, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.data << " data, " << c.candidates << " candidates");
        const LeadingCandidates l = random_candidates(c.data, c.candidates, c.data);
        EXPECT_EQ(resampled_best_ranks(l, c.resamples, 77), bests_by_hand(l, c.resamples, 77));
    }
}

TEST(ResampledBestRanks, TiesGoToTheLaterLine)
{
    LeadingCandidates l = random_candidates(20, 6, 1);
    for (std::size_t c = 1; c < 6; ++c)
        std::copy_n(l.entries.begin(), l.stride, l.entries.begin() + std::ptrdiff_t(c * l.stride));
    for (std::int32_t rank : resampled_best_ranks(l, 40, 3))
        EXPECT_EQ(rank, grid_point_count - 1);
}

TEST(ResampledBestRanks, SameSeedSameBestsOnAnyThreadCount)
{
    const LeadingCandidates l = random_candidates(300, 200, 8);
    const std::vector<std::int32_t> one = resampled_best_ranks(l, 300, 11, 1);
    EXPECT_EQ(resampled_best_ranks(l, 300, 11, 2), one);
    EXPECT_EQ(resampled_best_ranks(l, 300, 11, 4), one);
    EXPECT_NE(resampled_best_ranks(l, 300, 12, 2), one);
    EXPECT_TRUE(resampled_best_ranks(l, 0, 11).empty());
}

// Every state up to 64 data, then 59400 x 64 products a resample, never
// fewer than 8192 candidates.
TEST(LeadingCandidateCount, AsManyAsTheCostOf64DataAllows)
{
    struct Case {
        std::size_t data;
        int count;
    };
    const Case cases[] = {{1, 59400},   {64, 59400}, {65, 58486}, {100, 38016},
                          {300, 12672}, {464, 8193}, {465, 8192}, {32767, 8192}};
    for (const Case& c : cases)
        EXPECT_EQ(leading_candidate_count(c.data), c.count) << c.data << " data";
}

TEST(LeadingCandidates, TheLastLinesRowsOfTheTable)
{
    const auto inverted = testing::invert(synthetic_data_text(testing::state_from(20, 70, 110, 0, 0.4), {}), 2);
    const InversionRun& run = inverted->run;
    const std::size_t n = run.data.size();
    // Each row sums to its line's fitness before the shift, which took off
    // the worst line's.
    std::int32_t worst = 0;
    for (std::size_t j = 0; j < n; ++j)
        worst += run.table[std::size_t(run.ranking.generation_of_rank[0]) + j * grid_point_count];
    for (int count : {1, 100, grid_point_count}) {
        const LeadingCandidates l = leading_candidates(run.table.data(), n, run.ranking.generation_of_rank, count, 2);
        ASSERT_EQ(l.rank.size(), std::size_t(count));
        EXPECT_EQ(l.rank.front(), grid_point_count - count);
        EXPECT_EQ(l.rank.back(), grid_point_count - 1);
        EXPECT_EQ(l.stride, row_stride(n));
        for (int c = 0; c < count; ++c) {
            const std::size_t k = std::size_t(run.ranking.generation_of_rank[std::size_t(l.rank[std::size_t(c)])]);
            std::int32_t sum = 0;
            for (std::size_t j = 0; j < l.stride; ++j) {
                const std::int8_t e = l.entries[std::size_t(c) * l.stride + j];
                ASSERT_EQ(e, j < n ? run.table[k + j * grid_point_count] : 0) << c << ", " << j;
                sum += e;
            }
            ASSERT_EQ(sum - worst, (*run.ranked)[std::size_t(l.rank[std::size_t(c)])].fitness) << c;
        }
    }
    EXPECT_THROW(leading_candidates(run.table.data(), n, run.ranking.generation_of_rank, 0), Error);
}

// The leading candidates' rows scored afresh are the whole table's rows,
// entry for entry: for every weight function, counts from one candidate to
// the whole grid, and more data than one slice of columns holds (the whole
// grid takes 1088 data a slice).
TEST(LeadingCandidates, ScoredAfreshTheTablesRows)
{
    struct Case {
        int weight, data, count;
    };
    const Case cases[] = {{1, 37, 59400}, {2, 300, 8192}, {3, 300, 1}, {4, 300, 100}, {2, 1200, 59400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "weight " << c.weight << ", " << c.data << " data, " << c.count);
        SyntheticData options;
        options.count = c.data;
        options.noise = 15.0;
        options.seed = std::uint64_t(c.data + c.weight);
        const auto inverted =
            testing::invert(synthetic_data_text(testing::state_from(20, 70, 110, 0, 0.4), options), c.weight);
        const InversionRun& run = inverted->run;
        const LeadingCandidates from_table =
            leading_candidates(run.table.data(), run.data.size(), run.ranking.generation_of_rank, c.count, 2);
        const LeadingCandidates afresh = score_leading_candidates(*run.ranked, run.data, c.weight, c.count, 2);
        EXPECT_EQ(afresh.rank, from_table.rank);
        EXPECT_EQ(afresh.data_count, from_table.data_count);
        EXPECT_EQ(afresh.stride, from_table.stride);
        ASSERT_EQ(afresh.entries.size(), from_table.entries.size());
        EXPECT_TRUE(std::equal(afresh.entries.begin(), afresh.entries.end(), from_table.entries.begin()));
    }
    const auto inverted = testing::invert(synthetic_data_text(testing::state_from(20, 70, 110, 0, 0.4), {}), 2);
    EXPECT_THROW(score_leading_candidates(*inverted->run.ranked, inverted->run.data, 2, 0), Error);
}

// The shear rule on the candidates' entries: each entry becomes that of
// its grid state's weight in double times the plane's shear share (within
// the one step the table's float orientation may differ by), the no-fit
// -100 where a plane has no shear, and stays the table's where it has
// full shear; the padding stays zero. Under the whole grid of random
// planes (min_shear 0) every kind of plane occurs.
TEST(WithShearRule, EntriesOfPlanesWithLittleShearCountLess)
{
    for (int weight : {2, 4}) {
        SCOPED_TRACE(weight);
        SyntheticData options;
        options.count = 40;
        options.noise = 10.0;
        options.min_shear = 0.0;
        const auto inverted =
            testing::invert(synthetic_data_text(testing::state_from(20, 70, 110, 0, 0.4), options), weight);
        const InversionRun& run = inverted->run;
        const std::size_t n = run.data.size();
        const LeadingCandidates& table = inverted->leading;
        const LeadingCandidates ruled = with_shear_rule(table, *run.ranked, plane_slips_of(run.data), 2);
        EXPECT_EQ(ruled.rank, table.rank);
        EXPECT_EQ(ruled.data_count, n);
        ASSERT_EQ(ruled.stride, table.stride);
        ASSERT_EQ(ruled.entries.size(), table.entries.size());
        int none = 0, part = 0, whole = 0;
        for (std::size_t c = 0; c < table.rank.size(); ++c) {
            const geometry::Matrix t = reduced_tensor(state_of((*run.ranked)[std::size_t(table.rank[c])]));
            for (std::size_t j = 0; j < table.stride; ++j) {
                const std::int8_t e = table.entries[c * table.stride + j], r = ruled.entries[c * table.stride + j];
                if (j >= n) {
                    ASSERT_EQ(r, 0);
                    continue;
                }
                const DatumFit f = fit_of(t, run.data[j], weight);
                if (f.no_shear) {
                    ASSERT_EQ(r, -100) << c << ", " << j;
                    ++none;
                } else if (f.shear_stress >= full_shear) {
                    ASSERT_EQ(r, e) << c << ", " << j;
                    ++whole;
                } else {
                    ASSERT_LE(std::abs(int(r) - int(fitness_entry(f.weight))), 1) << c << ", " << j;
                    ++part;
                }
            }
        }
        EXPECT_GT(none, 0);
        EXPECT_GT(part, 0);
        EXPECT_GT(whole, none + part);
    }
    const auto inverted = testing::invert(synthetic_data_text(testing::state_from(20, 70, 110, 0, 0.4), {}), 2);
    EXPECT_THROW(with_shear_rule(inverted->leading, *inverted->run.ranked, {}, 1), Error);
}

} // namespace
} // namespace tarsel::answer
