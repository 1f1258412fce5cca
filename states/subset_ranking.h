// The grid ranked again for some of the data, from the scores of the
// separation (separation.h) instead of a fill of its own.
//
// The settling refines each state on its own data, and each state is
// answered on its own data: every one of those rankings is a sum, over the
// state's data, of the very entries the separation scored for all of them.
// Summed in the grid's order of making, sorted and shifted as rank_data
// does it, they give rank_data's ranked grid point for point, for a pass
// over the state's rows of the scores instead of a fill of the whole grid.
#pragma once

#include "states/separation.h"
#include "stress_grid.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarsel::states {

// The grid as made (generation order) and, for each of its points, its
// place among the scores' candidates. No grid where the candidates are not
// the whole grid's 59400 states.
struct MadeGrid {
    const StressGrid* grid = nullptr; // made once, the same in every run
    std::vector<int> candidate_of_point;
};
MadeGrid made_grid_of(const CandidateScores& scores);

// The grid ranked for the scored data at places, as rank_data ranks those
// data: sorted, shifted, with each rank's point in the order of making.
struct SubsetRanking {
    std::unique_ptr<StressGrid> ranked;
    std::vector<std::int32_t> generation_of_rank;
};
// Throws Error without a made grid or for a place beyond the scored data.
SubsetRanking ranked_for(const CandidateScores& scores, const MadeGrid& made, const std::vector<std::size_t>& places,
                         int threads = 0);

} // namespace tarsel::states
