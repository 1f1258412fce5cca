// How well the data constrain the refined state: what the resamples'
// bests (resampling.h) say about its axes, Phi and SHmax.
//
// Shares are quantiles of the resampled values sorted ascending, v[0] to
// v[N - 1], at a level p (the confidence level over 100): a one-sided
// bound holding that share is v[ceil(p N) - 1]; a two-sided interval is
// v[floor(N (1 - p) / 2)] to v[ceil(N (1 + p) / 2) - 1]. The resampled
// states are the resamples' best grid states carried by a few steps to
// their own objective's best nearby (resample_step.h), so the cones
// carry no grid resolution: on data made from known states they hold the
// truth about as often as their level says (docs/answer.md).
#pragma once

#include "answer/stress_state.h"
#include "stress_grid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarsel::answer {

struct Confidence {
    double level = 95.0; // percent
    int resamples = 0;
    std::uint64_t seed = 1;
    // Half-angles (degrees) of the cones about the refined axes that hold
    // the level's share of the resampled bests' axes (angles between
    // lines).
    double sigma1 = 0.0, sigma2 = 0.0, sigma3 = 0.0;
    // The interval of Phi: the resampled Phi's two-sided interval, taken
    // out to the refined Phi where it lies outside, within [0, 1].
    double phi_low = 0.0, phi_high = 1.0;
    // Axes the data leave free: where the Phi interval reaches 0, sigma2
    // and sigma3 ("sigma2", "sigma3": their principal stresses may be
    // equal, any pair of lines normal to sigma1 will do); where it reaches
    // 1, sigma1 and sigma2; all three where it spans [0, 1]. Their cones
    // are computed all the same but hold nothing a geologist can read.
    std::vector<std::string> free_axes;
    // The interval of SHmax, degrees in [0, 180) from low clockwise to
    // high, so low exceeds high across north; width its extent (180: every
    // direction, low = high). From the resampled SHmax's axial deviations
    // from the refined one, as for Phi; a resampled best without SHmax
    // counts as the largest deviation on either side. None when the
    // refined state has no SHmax.
    std::optional<double> shmax_low, shmax_high;
    double shmax_width = 180.0;
    int shmax_undetermined = 0; // resampled bests without SHmax
    // The circular standard deviation (degrees) of the resampled SHmax
    // azimuths (quality.h); none when their mean resultant is 0.
    std::optional<double> shmax_deviation;
    // The share of the resamples whose best is the best grid state itself.
    double same_best_share = 0.0;
};

// The index of the value holding share p of n sorted values (one-sided),
// and the ends of the two-sided interval of p.
std::size_t upper_quantile_index(std::size_t n, double p);
std::size_t interval_low_index(std::size_t n, double p);
std::size_t interval_high_index(std::size_t n, double p);

// Where the Phi interval reaches 0 or 1 (it lies within [0, 1]), the axes
// it leaves free, in the order sigma1, sigma2, sigma3; quality.h reads the
// same rule.
std::vector<std::string> free_axes_of(double phi_low, double phi_high);

// From the resamples' states (resample_step.h) and the ranks in the ranked
// grid of their best grid states (for same_best_share), one of each per
// resample; level in percent, above 0 and at most 100.
Confidence confidence_of(const StressState& refined, const std::vector<StressState>& resampled,
                         const std::vector<std::int32_t>& bests, double level, std::uint64_t seed);

} // namespace tarsel::answer
