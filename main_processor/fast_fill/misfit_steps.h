// The steps of a weight function's entries over the float misfit angles.
//
// E(x) = fitness_entry(w(x)), x the misfit angle (a float, 0 to PI), falls
// from 100 to -100 in at most 200 steps. They are found once per run by
// bisection over the float bit patterns with w itself, and every float near
// each step is checked (docs/fast_fill.md, section 1).
#pragma once

#include "weight_functions.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsel {

// The steps of E over the float angles 0 to PI.
struct MisfitSteps {
    // angle[i]: the smallest float angle whose entry is entry[i + 1]; ascending.
    std::vector<float> angle;
    // entry[0] from angle 0; entry[i + 1] from angle[i] to the next step.
    std::vector<std::int8_t> entry;
};

// Floats checked on each side of every step found.
inline constexpr int step_check_width = 256;

// The steps of w's entries, or nothing when E is not a non-increasing step
// function near a step found (no step check of a float agrees), in which
// case the fill scores every pair the reference way.
std::optional<MisfitSteps> find_misfit_steps(WeightFunction w);

} // namespace tarsel
