// Data made from a K-state answer with the data's own scatter: the null
// sets of the test of a further state (states.h).
//
// Each datum keeps its plane. Its slip becomes the shear direction its
// nearest state (the least misfit, whatever the limit) predicts on the
// plane, turned within the plane by a misfit drawn from those of that
// state's own data, to either side. A plane on which its state puts too
// little shear to predict a slip (answer/misfit.h) keeps its slip.
#pragma once

#include "answer/misfit.h"
#include "answer/stress_state.h"
#include "fault_data.h"

#include <cstdint>
#include <vector>

namespace tarsel::states {

// For each datum, its nearest state among states (by the misfit angle;
// the first on a tie), -1 where no state puts shear on its plane.
std::vector<int> nearest_states(const FaultSlipData& data, const std::vector<answer::StressState>& states);
// The same of the data's planes and slips, with each one's misfit (radians)
// under its nearest state.
struct Nearest {
    std::vector<int> state;
    std::vector<double> misfit;
};
Nearest nearest_of(const std::vector<answer::PlaneSlip>& data, const std::vector<answer::StressState>& states);

// Simulation number stream of seed from the states and each datum's
// nearest (nearest_states). The same on any machine.
FaultSlipData simulated_data(const FaultSlipData& data, const std::vector<answer::StressState>& states,
                             const std::vector<int>& nearest, std::uint64_t seed, std::uint64_t stream);

} // namespace tarsel::states
