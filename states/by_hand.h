// The classic separation by hand, the baseline the separation must beat:
// invert, keep the data the answer explains as one state, invert the rest,
// and so on while the rest holds least_state_data data or more and its
// answer explains that many.
#pragma once

#include "answer/answer.h"
#include "fault_data.h"
#include "states/states.h"

#include <vector>

namespace tarsel::states {

struct ByHand {
    std::vector<answer::Answer> states; // in the order found
    std::vector<int> state;             // per datum: 1 to K, 0 where no state explains it
};

// Throws Error as answer_question does, for no data, or most outside 1 to
// most_states.
ByHand separated_by_hand(const FaultSlipData& data, const answer::Options& options, int most = most_states);

} // namespace tarsel::states
