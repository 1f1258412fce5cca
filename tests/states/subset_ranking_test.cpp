// The states' rankings summed from the separation's scores against
// rank_data's own fill of the same data: point for point, and the rows
// their resamples score entry for entry.
#include "answer/resampling.h"
#include "common/error.h"
#include "inversion.h"
#include "states/subset_ranking.h"
#include "testing/answer_testing.h"
#include "testing/known_states.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tarsel::states {
namespace {

using namespace answer::testing;

FaultSlipData subset_of(const FaultSlipData& data, const std::vector<std::size_t>& places)
{
    FaultSlipData subset;
    for (const std::size_t j : places)
        subset.push_back(data[j]);
    return subset;
}

bool same_points(const StressGrid& a, const StressGrid& b)
{
    return std::memcmp(a.data(), b.data(), sizeof(StressGrid)) == 0;
}

// 60 data of two phases; the scores in the whole data's rank order, as the
// separation has them.
struct Scored {
    std::unique_ptr<Inverted> inverted = invert(mixed_data_text(two_state_mixtures()[1], 60, 0.6, 8.0, 5), 2);
    CandidateScores scores =
        score_candidates({inverted->run.ranked->begin(), inverted->run.ranked->end()}, inverted->run.data, 2, 30.0);
};

TEST(SubsetRanking, IsRankDatasRankingOfThoseData)
{
    const Scored s;
    const MadeGrid made = made_grid_of(s.scores);
    ASSERT_TRUE(made.grid);
    // Some data, all of them, few, and a datum twice (a resample's draw).
    const std::vector<std::vector<std::size_t>> cases{
        {0, 2, 3, 7, 11, 12, 20, 31, 40, 41, 42, 50, 59}, {}, {5, 9, 14, 33}, {1, 1, 2, 3, 4}};
    std::vector<std::size_t> all(s.scores.data_count);
    for (std::size_t j = 0; j < all.size(); ++j)
        all[j] = j;
    std::vector<std::vector<std::size_t>> places = cases;
    places[1] = all;
    for (const std::vector<std::size_t>& p : places) {
        SCOPED_TRACE(p.size());
        const FaultSlipData own = subset_of(s.inverted->run.data, p);
        const RankedRun run = rank_data(own, 2, FitnessFill::fast, true);
        const SubsetRanking r = ranked_for(s.scores, made, p, 3);
        EXPECT_TRUE(same_points(*r.ranked, *run.ranked));
        EXPECT_EQ(r.generation_of_rank, run.ranking.generation_of_rank);
        // The rows the state's resamples score, made afresh on that ranking,
        // are those gathered from a table of those data.
        for (const int count : {1, 8192}) {
            const answer::LeadingCandidates from_table =
                answer::leading_candidates(run.table.data(), own.size(), run.ranking.generation_of_rank, count, 1);
            const answer::LeadingCandidates afresh = answer::score_leading_candidates(*r.ranked, own, 2, count, 1);
            EXPECT_EQ(afresh.rank, from_table.rank);
            EXPECT_EQ(afresh.stride, from_table.stride);
            EXPECT_TRUE(afresh.entries == from_table.entries);
        }
    }
}

TEST(SubsetRanking, NeedsTheWholeGridsScores)
{
    const Scored s;
    // A pool of the candidates is not the grid: no ranking from it.
    const CandidateScores pool = scores_of(s.scores, {0, 5, 9});
    EXPECT_FALSE(made_grid_of(pool).grid);
    EXPECT_THROW(ranked_for(pool, made_grid_of(pool), {0}), Error);
    // Nor from a table of gains written by hand, nor for a datum not scored.
    CandidateScores by_hand = s.scores;
    by_hand.stored_offset = 0;
    EXPECT_FALSE(made_grid_of(by_hand).grid);
    const MadeGrid made = made_grid_of(s.scores);
    EXPECT_THROW(ranked_for(s.scores, made, {0, 60}), Error);
}

} // namespace
} // namespace tarsel::states
