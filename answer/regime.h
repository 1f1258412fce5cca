// The tectonic regime of a reduced stress state and its direction of
// maximum horizontal stress.
//
// Notation as in answer/stress_state.h; azimuths in degrees clockwise from
// north.
#pragma once

#include "answer/stress_state.h"

#include <optional>
#include <string>

namespace tarsel::answer {

// R' (Delvaux et al. 1997), 0 to 3: Phi when sigma1 is the most vertical
// axis, 2 - Phi when sigma2 is, 2 + Phi when sigma3 is. Of axes equally
// steep, the first of sigma1, sigma2, sigma3 counts.
double r_prime(const StressState& state);
// The regime of R': "radial extension" below 0.25, "pure extension" below
// 0.75, "transtension" below 1.25, "pure strike-slip" below 1.75,
// "transpression" below 2.25, "pure compression" below 2.75, "radial
// compression" from 2.75 on.
std::string regime_of(double r_prime);

// Horizontal stresses that differ by less than this share of s1 - s3 are
// taken as equal: SHmax has no direction then.
inline constexpr double isotropic_horizontal = 1e-6;
// The azimuth of SHmax in [0, 180), from the whole tensor (Lund and
// Townend 2007): the horizontal direction a of greatest normal stress,
// tan 2a = 2 T_en / (T_nn - T_ee). None when the horizontal stresses are
// equal.
std::optional<double> shmax_azimuth(const geometry::Matrix& tensor);

// The axial difference b - a of two azimuths of lines, in [-90, 90).
double axial_difference(double a, double b);

} // namespace tarsel::answer
