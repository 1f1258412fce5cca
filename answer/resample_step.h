// Each resample's best grid state carried to the best state of that
// resample's own objective nearby.
//
// A resample's best grid state is up to half the grid's spacing (about 4
// degrees, 0.05 in Phi) from the state its draws would be refined to, which
// is most of a cone at 100 data and more. Refining every resample costs ten
// full searches each; instead a few Newton steps from the grid state, on the
// resample's objective (the sum over the data drawn, each counted as often
// as drawn, of the weights of their misfits in double), with the curvature
// of the whole data's objective at the refined state measured once: the
// resamples all lie near the refined state and draw n of the n data, so
// their curvature is the same but for the draws' noise.
//
// Parameters as in the refinement (refine.h): a rotation vector turning the
// three axes and p, whose fold into [0, 1] is Phi. The derivatives are
// central differences over a turn of 0.02 rad and 0.02 in Phi: a sum of
// misfit angles bends sharply where a datum fits exactly, and differences
// over about a degree see the bend of the sum, not of its one datum.
#pragma once

#include "answer/misfit.h"
#include "answer/stress_state.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tarsel::answer {

inline constexpr double step_turn = 0.02; // radians
inline constexpr double step_phi = 0.02;
// Newton steps for each resample; each is halved up to three times where
// it does not gain.
inline constexpr int newton_steps = 2;

// Minus the inverse of the objective's second derivatives at a state, over
// the directions in which the objective bends down (the others, such as the
// turn about sigma1 at Phi 0 that moves nothing, take no step).
struct Curvature {
    std::array<std::array<double, 4>, 4> inverse{};
};
// At state, of the objective of data (each counted weights[j] times; all
// once when weights is empty). Phi is taken at least a difference step
// inside [0, 1], where the fold leaves the objective smooth.
Curvature curvature_at(const StressState& state, const std::vector<PlaneSlip>& data, DoubleWeightFunction w);

// The data a resample drew and how often: the objective of a resample.
struct Draws {
    std::vector<PlaneSlip> data;
    std::vector<double> counts;
};
// Resample number resample of seed (draw_counts in resampling.h).
Draws draws_of(const std::vector<PlaneSlip>& data, std::uint64_t seed, std::uint64_t resample);
double objective_of(const StressState& state, const Draws& draws, DoubleWeightFunction w);

// Newton steps on the draws' objective from the resample's best grid
// state; never worse than it.
StressState stepped_state(const StressState& grid_best, const Draws& draws, DoubleWeightFunction w,
                          const Curvature& curvature);

// For each resample (in order; bests[r] its best grid state), its stepped
// state. The same for any thread count (0: one per core).
std::vector<StressState> stepped_states(const StressState& refined, const std::vector<StressState>& bests,
                                        const std::vector<PlaneSlip>& data, DoubleWeightFunction w,
                                        std::uint64_t seed, int threads = 0);

} // namespace tarsel::answer
