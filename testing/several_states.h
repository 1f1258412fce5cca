// Data sets made from several known stress states, and the found states
// matched to the true ones: the fixtures of the separation's tests.
#pragma once

#include "answer/stress_state.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarsel::answer::testing {

// count states of random orientation and Phi 0.1 to 0.9, each pair's
// reduced tensors at least min_distance apart (tensor_distance), drawn from
// seed.
std::vector<StressState> distinct_random_states(int count, double min_distance, std::uint64_t seed);

// The data of each state in turn, counts[i] of states[i], each with the
// noise (degrees) and its own stream of seed.
std::string several_states_text(const std::vector<StressState>& states, const std::vector<int>& counts, double noise,
                                std::uint64_t seed);

// The found states matched to the true ones by the least total tensor
// distance: matched[f] is the true state of found state f, or -1 where
// there are more found than true.
std::vector<int> matched_states(const std::vector<StressState>& found, const std::vector<StressState>& truth);

// Whether a found state stands for its true one: sigma1 and sigma3 each
// within 10 degrees, or, where Phi is within 0.15 of 0 or 1 (and so an
// axis is ill set), reduced tensors closer than 0.15.
bool close_to(const StressState& found, const StressState& truth);

} // namespace tarsel::answer::testing
