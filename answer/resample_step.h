// Each resample's best grid state carried to the best state of that
// resample's own objective nearby.
//
// A resample's best grid state is up to half the grid's spacing (about 4
// degrees, 0.05 in Phi) from the state its draws would be refined to, which
// is most of a cone at 100 data and more. Refining every resample costs ten
// full searches each; instead a few steps of iteratively reweighted least
// squares from the grid state on the resample's objective (the sum over the
// data drawn, each counted as often as drawn, of the weights of their
// misfits in double): each datum's misfit taken as a signed residual, which
// is smooth where the misfit bends (under the linear weight the objective is
// a sum of misfit angles, with a bend wherever a datum fits exactly), and
// weighted by minus the weight function's slope over it, so that the least
// squares touch the objective from below (Holland and Welsch 1977); a step
// is the least squares' Gauss-Newton step, halved until the objective
// gains. Each datum counts under the shear rule as in the refinement
// (misfit.h shear_share): a plane below no_shear_limit weighs nothing and
// fits nothing.
//
// From linearised_from data on, the residuals are those of the refined
// state's linear model: each datum's residual and its derivatives taken
// once there, for every resample alike, so that a step costs a few
// multiplications a datum instead of its misfit (docs/answer.md has the
// cost and the coverage either way).
//
// Parameters as in the refinement (refine.h): a rotation vector turning the
// three axes, and Phi.
#pragma once

#include "answer/misfit.h"
#include "answer/stress_state.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tarsel::answer {

// Steps for each resample; each is halved up to three times where it does
// not gain, and the first that gains nothing, or moves less than least_step
// (radians; Phi: 0.0006 degrees, a thousandth of the narrowest cone
// measured), ends them.
inline constexpr int irls_steps = 12;
inline constexpr double least_step = 1e-5;
// The residuals' derivatives: forward differences over this (radians; Phi).
inline constexpr double jacobian_step = 1e-6;
// Residuals below this (radians) count as this in the weights.
inline constexpr double least_residual = 1e-2;
// Phi is taken this far inside [0, 1].
inline constexpr double phi_margin = 0.02;

// The data a resample drew and how often: the objective of a resample.
struct Draws {
    std::vector<PlaneSlip> data;
    std::vector<double> counts;
};
// Resample number resample of seed (draw_counts in resampling.h).
Draws draws_of(const std::vector<PlaneSlip>& data, std::uint64_t seed, std::uint64_t resample);
double objective_of(const StressState& state, const Draws& draws, DoubleWeightFunction w);

// Steps on the draws' objective from the resample's best grid state (Phi
// taken phi_margin inside [0, 1], or as it is if that scores higher);
// never worse than it.
StressState stepped_state(const StressState& grid_best, const Draws& draws, DoubleWeightFunction w);

// From this many data on, the linear model. Its resampled states lie
// within a few degrees of the refined state (the 95% sigma1 cone at 200
// data and 20 degrees of noise is about 9 degrees), where a residual's
// curvature moves it by a fraction of a degree; below it a step costs
// little anyway.
inline constexpr std::size_t linearised_from = 200;
// The derivatives of the residuals and of the shear stresses, a column
// per parameter.
struct Derivatives {
    std::array<std::vector<double>, 4> residual, tau;
};
// Every datum's residual, shear stress and their derivatives at base, the
// refined state with Phi phi_margin inside [0, 1].
struct Linearised {
    StressState base;
    std::vector<double> residuals, taus;
    Derivatives derivatives;
    // Whether a datum's modelled shear stress can fall below full_shear
    // within linear_reach of the base; the others keep their whole share,
    // unmodelled (most data: a step costs little more than it would
    // without the rule).
    std::vector<char> near_rise;
};
// How far the model's steps are taken to reach from the base (the length
// of the parameters' change, radians and Phi): 8.6 degrees, the grid
// state's distance (up to about 5 degrees) and a resample's reach beyond
// it (the 95% cone at 200 data and 20 degrees of noise is about 9 degrees,
// at 1000 data 1.4).
inline constexpr double linear_reach = 0.15;
Linearised linearised_at(const StressState& refined, const std::vector<PlaneSlip>& data, DoubleWeightFunction w);
// The steps of the linear model from the resample's best grid state, its
// data drawn counts[j] times (draw_counts in resampling.h); the shear
// stresses of the model too, and their shares of the weights from them.
StressState linearised_step(const Linearised& l, const StressState& grid_best, const std::int16_t* counts,
                            DoubleWeightFunction w);
// The same, kept where it scores at least the grid state on the draws'
// exact objective; otherwise the exact steps (stepped_state). Never worse
// than the grid state.
StressState checked_linearised_step(const Linearised& l, const StressState& grid_best, const Draws& draws,
                                    const std::int16_t* counts, DoubleWeightFunction w);
// The check (two evaluations of the drawn data's misfits, the exact steps
// where it fails) below this many data. A resample's reach narrows as the
// square root of the data, and with it the bend of a residual over it: at
// 32767 data the 95% sigma1 cone is a few tenths of a degree, and the check
// alone would cost 4 s of the 10 the steps may add.
inline constexpr std::size_t checked_below = 5000;

// The resampled states drawn towards the refined one: the turn between
// them and Phi's difference scaled by sqrt(1 - small_sample_data / n). A
// resample holds about 63% of the n data, each drawn once or more; with few
// data to the four parameters its best scatters more about the refined
// state than the refined state about the truth (docs/answer.md: the 68%
// cones held the truth in 74 to 83% of sets at 20 data without it). The
// count of parameters, not fitted: at 1000 data it moves nothing that
// shows.
inline constexpr double small_sample_data = 4.0;
double small_sample_share(std::size_t data_count);
// s drawn towards refined: the least turn from refined to s (its axes taken
// as lines) scaled by share, Phi's difference too.
StressState towards(const StressState& refined, const StressState& s, double share);

// For each resample (in order; bests[r] its best grid state), its stepped
// state drawn towards the refined one. The same for any thread count (0:
// one per core).
std::vector<StressState> stepped_states(const StressState& refined, const std::vector<StressState>& bests,
                                        const std::vector<PlaneSlip>& data, DoubleWeightFunction w, std::uint64_t seed,
                                        int threads = 0);

} // namespace tarsel::answer
