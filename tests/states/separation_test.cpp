// The search on the grid against the brute force, on small tables of gains
// written by hand or drawn at random.
#include "answer/random.h"
#include "common/error.h"
#include "states/separation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarsel::states {
namespace {

// A table of gains, candidate by datum, as the fill would give them.
CandidateScores table_of(const std::vector<std::vector<int>>& by_candidate)
{
    CandidateScores s;
    s.candidates.resize(by_candidate.size());
    // Far apart, so that the search's starts are distinct states.
    for (std::size_t c = 0; c < s.candidates.size(); ++c) {
        s.candidates[c].euler_theta = float(c) * 0.37f;
        s.candidates[c].euler_phi = float(c) * 1.13f;
        s.candidates[c].stress_ratio = float(c % 11) / 10.0f;
    }
    s.data_count = by_candidate.front().size();
    s.entries.resize(s.candidates.size() * s.data_count);
    for (std::size_t c = 0; c < by_candidate.size(); ++c)
        for (std::size_t j = 0; j < s.data_count; ++j)
            s.entries[c + j * s.candidates.size()] = std::uint8_t(by_candidate[c][j]);
    return s;
}

CandidateScores random_table(std::uint64_t seed, int candidates, int data)
{
    answer::Xoshiro256 random(seed, 7);
    std::vector<std::vector<int>> t(std::size_t(candidates), std::vector<int>(std::size_t(data), 0));
    for (auto& row : t)
        for (int& g : row)
            g = random.below(3) == 0 ? 0 : int(random.below(34));
    return table_of(t);
}

std::int64_t gain_of(const CandidateScores& s, const std::vector<int>& states)
{
    std::int64_t total = 0;
    for (std::size_t j = 0; j < s.data_count; ++j) {
        int best = 0;
        for (const int c : states)
            best = std::max(best, s.gain(std::size_t(c), j));
        total += best;
    }
    return total;
}

TEST(Separation, EachDatumGoesToTheStateThatFitsItBestOrToNone)
{
    const CandidateScores s = table_of({{10, 0, 5, 0}, {3, 0, 9, 0}, {1, 2, 9, 0}});
    const GridSeparation r = separation_of(s, {0, 1});
    EXPECT_EQ(r.owner, (std::vector<int>{0, -1, 1, -1}));
    EXPECT_EQ(r.counts, (std::vector<int>{1, 1}));
    EXPECT_EQ(r.gain, 10 + 9);
}

TEST(Separation, ExchangesLeaveTheGreedyBuildsTrap)
{
    // Candidate 0 explains a little of everything and stands first alone;
    // candidates 1 and 2 each explain half the data well, and together beat
    // any pair with candidate 0 in it.
    const CandidateScores s =
        table_of({{12, 12, 12, 12, 12, 12}, {20, 20, 20, 0, 0, 0}, {0, 0, 0, 20, 20, 20}, {1, 1, 1, 1, 1, 1}});
    SearchOptions one_start;
    one_start.starts = 1;
    const GridSeparation r = separate_on_grid(s, 2, one_start);
    std::vector<int> states = r.states;
    std::sort(states.begin(), states.end());
    EXPECT_EQ(states, (std::vector<int>{1, 2}));
    EXPECT_EQ(r.gain, 120);
}

TEST(Separation, NoSingleExchangeImprovesWhatTheSearchFinds)
{
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        const CandidateScores s = random_table(seed, 40, 30);
        for (int k = 1; k <= 3; ++k) {
            const GridSeparation r = separate_on_grid(s, k);
            ASSERT_EQ(r.gain, gain_of(s, r.states)) << "seed " << seed << ", " << k << " states";
            for (std::size_t i = 0; i < r.states.size(); ++i)
                for (int c = 0; c < 40; ++c) {
                    if (std::find(r.states.begin(), r.states.end(), c) != r.states.end())
                        continue;
                    std::vector<int> other = r.states;
                    other[i] = c;
                    ASSERT_LE(gain_of(s, other), r.gain) << "seed " << seed << ", " << k << " states";
                }
        }
    }
}

TEST(Separation, TwoStatesOnSmallTablesAreTheBestPair)
{
    int best_found = 0;
    for (std::uint64_t seed = 21; seed <= 40; ++seed) {
        const CandidateScores s = random_table(seed, 30, 20);
        std::int64_t best = 0;
        for (int a = 0; a < 30; ++a)
            for (int b = a + 1; b < 30; ++b)
                best = std::max(best, gain_of(s, {a, b}));
        best_found += separate_on_grid(s, 2).gain == best;
    }
    // The exchanges reach a local best; from three starts it is the best
    // pair on nearly every table.
    EXPECT_GE(best_found, 19);
}

TEST(Separation, TheSameForAnyThreadCount)
{
    const CandidateScores s = random_table(99, 5000, 50);
    SearchOptions one, four;
    one.threads = 1;
    four.threads = 4;
    const GridSeparation a = separate_on_grid(s, 3, one), b = separate_on_grid(s, 3, four);
    EXPECT_EQ(a.states, b.states);
    EXPECT_EQ(a.owner, b.owner);
}

TEST(Separation, StateCountsOutOfRangeAreRefused)
{
    const CandidateScores s = table_of({{1, 2}, {2, 1}});
    EXPECT_THROW(separate_on_grid(s, 0), Error);
    EXPECT_THROW(separate_on_grid(s, 3), Error);
}

TEST(Separation, TheLimitsEntryIsTheFillsRoundingOfItsWeight)
{
    // Linear weight: 1 - 30/180 = 0.8333, round(200 w - 100) = 67.
    EXPECT_EQ(limit_entry(2, 30.0), 67);
    EXPECT_EQ(limit_entry(2, 180.0), -100);
    EXPECT_THROW(limit_entry(5, 30.0), Error);
}

} // namespace
} // namespace tarsel::states
