// Refining the best grid states: the same objective as the ranking, the
// sum over the data of the weights of their misfits, in double precision
// and without its rounding to whole steps, maximised over the orientation
// and Phi.
//
// The grid is about 8 degrees and 0.1 in Phi apart, so its best states
// only bracket the answer. From each of the best distinct grid states a
// Nelder-Mead search (Lagarias et al. 1998's rules), restarted at its best
// point until a restart improves nothing, moves over four parameters: a
// rotation vector v (radians) turning the start's axes by |v| about v,
// which has no gimbal lock, and p, whose fold into [0, 1] (the triangle
// wave: p, 2 - p, p - 2, ...) is Phi, so the objective stays continuous
// across Phi = 0 and 1 and needs no bound.
#pragma once

#include "answer/misfit.h"
#include "answer/stress_state.h"
#include "stress_grid.h"

#include <atomic>
#include <cstddef>
#include <vector>

namespace tarsel::answer {

// Grid states refined, each distinct from the others (stress_state.h):
// at least refinement_starts, more where the data are few, as many as
// refinement_start_budget data-evaluations allow (a start costs about 250
// evaluations of the objective over all the data), at most
// most_refinement_starts. Few data leave many separate maxima of about the
// same height, and a search keeps to the one it starts in.
inline constexpr int refinement_starts = 10;
inline constexpr int most_refinement_starts = 60;
inline constexpr std::size_t refinement_start_budget = 400;
int refinement_start_count(std::size_t data_count);

// Walking down the ranked grid from its best line, the first count states
// each distinct from all those taken before it.
std::vector<StressState> distinct_starts(const StressGrid& ranked, int count);

// How far a search goes. Every start is first searched to the screening
// tolerances; the best of them is then polished to the polish ones.
struct SearchTolerances {
    // A search ends when every vertex of its simplex lies this close to the
    // best one in every parameter (radians; Phi).
    double parameter = 1e-7;
    // A restart that gains less than this share of the objective ends the
    // refinement.
    double relative_gain = 1e-12;
};

struct RefinementTolerances {
    // First step of a search: a turn (radians) about each axis, and Phi.
    double turn_step = 0.07;
    double phi_step = 0.05;
    SearchTolerances screening{3e-3, 1e-4};
    SearchTolerances polish{1e-7, 1e-12};
    int max_restarts = 20;
    int max_evaluations = 20000; // of one search, over its restarts
    int starts = 0;              // grid states searched; 0: refinement_start_count of the data
};

struct Refinement {
    StressState state;
    double objective = 0.0;
    int evaluations = 0;
};

// Phi of the parameter p: p folded into [0, 1].
double folded_phi(double p);
// The start's axes turned by the rotation vector v (radians), made exactly
// orthonormal again, and Phi the fold of p: a point of the refinement's
// parameters as a state.
StressState turned_state(const StressState& start, const geometry::Vector& v, double p);

// From the distinct starts of the ranked grid: each searched to the
// screening tolerances, the best (the earlier start on a tie) then
// polished; the starts shared among threads (0: one per core) with the
// same result for any count. evaluations counts those of every start.
// stop, when set, ends it by Stopped (common/stop.h) between searches.
Refinement refine(const StressGrid& ranked, const std::vector<PlaneSlip>& data, DoubleWeightFunction w, int threads = 0,
                  const RefinementTolerances& tolerances = {}, const std::atomic<bool>* stop = nullptr);

} // namespace tarsel::answer
