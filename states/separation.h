// Several stress states in one data set, separated on the grid.
//
// The fast fill scores every candidate state against every datum. A set of
// K candidates explains a datum by the best of them: the datum belongs to
// the state under which its entry is highest, or to none where every entry
// lies below that of the misfit limit. What the set gains is, summed over
// the data, how far the best entry stands above the limit's entry (a datum
// no state explains gains nothing, so no state is rewarded for pulling the
// scatter of another closer without explaining it). The search chooses the
// K candidates that gain most: a greedy build from several starts (the
// leading distinct candidates of the whole set as the first state), each
// then improved by exchanging one state for any other candidate while an
// exchange gains, the best exchange first (the swap of k-medoids).
#pragma once

#include "fault_data.h"
#include "fitness.h"
#include "stress_grid.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarsel::states {

// Candidates scored against data. The entry of candidate c for datum j is
// stored at entries[c + j * candidates.size()] raised by stored_offset (the
// fast fill's signed entry + 128, so that the bytes keep its order), and a
// gain is how far it stands above the misfit limit's entry, stored alike:
// max(0, entry - limit). The entries themselves are kept so that the grid
// can be ranked again for some of the data (states/subset_ranking.h); a
// table of gains made by hand has limit 0 and offset 0.
struct CandidateScores {
    std::vector<StressGridPoint> candidates;
    std::size_t data_count = 0;
    std::vector<std::uint8_t, FitnessTableAllocator<std::uint8_t>> entries;
    std::uint8_t limit = 0;
    int stored_offset = 0;
    int gain(std::size_t c, std::size_t j) const
    {
        const std::uint8_t e = entries[c + j * candidates.size()];
        return e > limit ? e - limit : 0;
    }
};
inline constexpr int fill_entry_offset = 128;

// The entry a misfit of misfit_limit degrees earns (the table's rounding): a
// datum whose entry under a state is lower is not explained by it.
std::int8_t limit_entry(int weight_number, double misfit_limit);

// Scores the candidates with weight function weight_number (1 to 4) on
// threads (0: one per core) into scores, whose memory is used again. Throws
// Error for another weight number or no candidate, std::bad_alloc, or
// Stopped once stop is set (common/stop.h).
void score_candidates(CandidateScores& scores, std::vector<StressGridPoint> candidates, const FaultSlipData& data,
                      int weight_number, double misfit_limit, int threads = 0, const std::atomic<bool>* stop = nullptr);
CandidateScores score_candidates(std::vector<StressGridPoint> candidates, const FaultSlipData& data, int weight_number,
                                 double misfit_limit, int threads = 0, const std::atomic<bool>* stop = nullptr);

// K states on the grid and the data each explains.
struct GridSeparation {
    std::vector<int> states; // candidate indices, in the order found
    std::vector<int> owner;  // per datum: its state's place in states, -1 for none
    std::vector<int> counts; // data per state
    std::int64_t gain = 0;   // summed over the data: best entry above the limit's, 0 for none
};

struct SearchOptions {
    int starts = 3;  // greedy builds, each from another leading candidate
    int threads = 0; // 0: one per core; the result is the same for any count
    int most_exchanges = 200;
    // Looked at between blocks of candidates: once set, the search throws
    // Stopped (common/stop.h).
    const std::atomic<bool>* stop = nullptr;
};

// The K candidates (1 to 8, at most the candidates' count) that gain most,
// as the search finds them; fewer, the best K - 1 found before, is one more
// start (with the best addition to it). Throws Error for a K out of range.
GridSeparation separate_on_grid(const CandidateScores& scores, int state_count, const SearchOptions& options = {},
                                const GridSeparation* fewer = nullptr);
// The same search's exchanges alone, from given states.
GridSeparation improved(const CandidateScores& scores, std::vector<int> states, const SearchOptions& options = {});
// The candidates a search from these states would look at first, in
// ascending order: the states themselves, the additions best for them,
// for each state the candidates best to exchange it for, and every
// spread-th candidate of the grid besides. Throws Stopped once stop is set.
std::vector<int> search_pool(const CandidateScores& scores, const GridSeparation& from, int additions,
                             int exchanges_per_state, int spread, int threads = 0,
                             const std::atomic<bool>* stop = nullptr);
// The scores of the candidates of pool alone (in its order).
CandidateScores scores_of(const CandidateScores& scores, const std::vector<int>& pool);

// The given states, each datum given to the best of them.
GridSeparation separation_of(const CandidateScores& scores, std::vector<int> states);

} // namespace tarsel::states
