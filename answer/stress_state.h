// Reduced stress states in double precision.
//
// Notation (common/geometry.h): x east, y north, z up; compression
// positive. A reduced stress state has principal values 1 (sigma1, the
// most compressive), Phi (sigma2) and 0 (sigma3), Phi = (s2 - s3) /
// (s1 - s3) in [0, 1]; its tensor is T = sigma1 sigma1^T + Phi sigma2
// sigma2^T. An axis is a line: sigma1 and -sigma1 are the same state.
#pragma once

#include "common/geometry.h"
#include "stress_grid.h"

namespace tarsel::answer {

// Principal axes, unit and right-handed (sigma3 = sigma1 x sigma2), and
// the stress ratio.
struct StressState {
    geometry::Vector sigma1, sigma2, sigma3;
    double phi = 0.0;
};

// The state of a grid point, from its float Euler angles carried in double
// (the rows of the grid's rotation, without its float roundings).
StressState state_of(const StressGridPoint& point);
// T = sigma1 sigma1^T + Phi sigma2 sigma2^T.
geometry::Matrix reduced_tensor(const StressState& state);
// The state whose axes are rotation times those of state, Phi kept.
StressState rotated(const StressState& state, const geometry::Matrix& rotation);
// The rotation by |v| radians about v (the right-hand rule); the identity
// for the zero vector.
geometry::Matrix rotation_of_vector(geometry::Vector v);

// Distinct as starts of a refinement: sigma1 or sigma3 more than 15
// degrees apart as lines, or Phi more than 0.2 apart.
inline constexpr double distinct_axis_angle = 15.0;
inline constexpr double distinct_phi = 0.2;
bool distinct(const StressState& a, const StressState& b);

} // namespace tarsel::answer
