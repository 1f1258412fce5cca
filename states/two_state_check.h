// The cheap check for the single-state report: are the data better
// explained by two states than by one?
//
// The data the one answer leaves unexplained (a misfit over the limit) are
// scored against every candidate of the grid, and the candidate that
// explains most of them is their best second state: its gain (separation.h)
// is set against the gain the best candidate makes on check_simulations
// sets of the same planes whose slips are the one state's, turned by
// misfits drawn from those same data's (to either side): the unexplained
// data as the one state's own scatter would leave them. Two states are
// better when the second state explains least_state_data of them or more
// and gains more than on every simulated set. At most check_most_data of
// the unexplained data are scored (drawn evenly), so the check costs about
// as much at any size, and the data and the simulated sets are searched
// alike over the check_leading candidates best for the data and every
// check_spread-th of the grid.
#pragma once

#include "answer/answer.h"
#include "fault_data.h"
#include "stress_grid.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarsel::states {

inline constexpr int check_simulations = 9;
inline constexpr std::size_t check_most_data = 200;
inline constexpr int check_leading = 1024;
inline constexpr int check_spread = 8;

struct TwoStateCheck {
    bool two_better = false;
    std::size_t unexplained = 0;         // data the one state leaves unexplained
    std::size_t second_explains = 0;     // of those scored, the best second state's
    std::int64_t gain = 0;               // the best second state's gain on them
    std::vector<std::int64_t> simulated; // the best candidate's on each simulated set
};

// one is answer_question's answer of data (ranked, the data's ranked grid);
// options are the answer's. Throws Error for an answer of other data.
TwoStateCheck two_state_check(const answer::Answer& one, const FaultSlipData& data, const StressGrid& ranked,
                              const answer::Options& options);

} // namespace tarsel::states
