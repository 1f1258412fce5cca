// Data sets made from known stress states for measuring how often the
// answer's letter and figures hold: states of any orientation, and faults
// of two tectonic phases measured together.
#pragma once

#include "answer/answer.h"
#include "answer/stress_state.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarsel::answer::testing {

// A state of uniformly random orientation (sigma1 uniform over the sphere,
// sigma3 uniform about it) and Phi uniform in [phi_low, phi_high], drawn
// from seed: every regime, Andersonian or not.
StressState random_state(std::uint64_t seed, double phi_low = 0.1, double phi_high = 0.9);
// A state from four numbers uniform in [0, 1) drawn in turn: sigma1
// uniform over the sphere (two), sigma2 uniform about it (one), Phi uniform
// in [phi_low, phi_high] (one).
StressState state_of_uniforms(const std::function<double()>& uniform, double phi_low, double phi_high);
// The states of one sequence (x its state, advanced by each draw): sigma1
// uniform over the sphere, sigma2 uniform about it, Phi uniform in [0.05,
// 0.95]. The refinement's starts were measured on this sequence.
StressState random_state_in_sequence(std::uint64_t& x);

// Two states whose faults are mixed in one set.
struct Mixture {
    const char* name;
    StressState first, second;
};
// Normal faulting with sigma3 east-west and Phi 0.5 against three others
// (Phi 0.5): strike-slip sharing its sigma3 (sigma1 and sigma2
// exchanged), strike-slip with sigma1 east-west, and normal faulting
// turned 45 degrees about the vertical.
std::vector<Mixture> two_state_mixtures();

// count data with the given noise (degrees): round(first_share count) of
// the first state and the rest of the second, each drawn from its own
// stream of seed.
std::string mixed_data_text(const Mixture& mixture, int count, double first_share, double noise, std::uint64_t seed);

// How many sets of a kind got each quality letter, answered with the
// default options (weight function 2, 1000 resamples, seed 1).
struct LetterCounts {
    int sets = 0;
    int letters[5] = {}; // A to E
    int of(char letter) const { return letters[letter - 'A']; }
};
// sets data sets of count data from states of random orientation and Phi
// 0.1 to 0.9 with the given noise, seeds first_seed on.
LetterCounts letters_of_one_state(int count, double noise, int sets, std::uint64_t first_seed);
// sets data sets of the mixture, 60 % of the first state, 5 degrees of
// noise, seeds first_seed on.
LetterCounts letters_of_mixture(const Mixture& mixture, int count, int sets, std::uint64_t first_seed);

} // namespace tarsel::answer::testing
