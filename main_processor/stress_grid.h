// The grid of 59400 candidate reduced stress states.
//
// 300 sigma3 directions spread over the lower hemisphere (the GSS point set),
// 18 sigma1 directions 10 degrees apart about each, and 11 stress ratios
// Phi = (sigma2 - sigma3) / (sigma1 - sigma3) from 0.0 to 1.0. Radians inside.
#pragma once

#include "orientation.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <vector>

namespace tarsel {

inline constexpr int sigma3_direction_count = 300;
inline constexpr int sigma1_direction_count = 18;
inline constexpr int stress_ratio_count = 11;
inline constexpr int grid_point_count = 59400;
// The turn of sigma1 about sigma3 from one grid point to the next: 10 degrees.
inline constexpr float psi_step = 0.17453292f;

// One candidate stress state: 14 four-byte words, moved whole by the ranking.
struct StressGridPoint {
    float euler_theta = 0.0f;
    float euler_phi = 0.0f;
    float euler_psi = 0.0f;
    float stress_ratio = 0.0f;
    // Reduced stress tensor, column by column: T11 T21 T31 T12 T22 T32 T13 T23 T33.
    float tensor[9] = {};
    std::int32_t fitness = 0;
};
static_assert(sizeof(StressGridPoint) == 56, "a grid point is 14 four-byte words");

// Index k of the description is element k - 1.
using StressGrid = std::array<StressGridPoint, grid_point_count>;

// The GSS point table of n points (6 <= n <= 16383): the lower half of the
// generalized spiral over a sphere of 2n points, with point 1 replaced by
// the mean direction of points 1, 2, 4, 5 and 6. Element i - 1 is point i.
std::vector<PolarAngles> generate_GSS_points(int n);
// Replaces point 1 of the table (still the south pole) by the mean direction
// of the five points nearest to the pole that are kept.
void adjust_first_GSS_point(std::vector<PolarAngles>& points);

// Sets the Euler angles and ratios of all 59400 records, in generation order
// k = (i - 1) 198 + m 11 + r + 1. When the GSS table cannot be made, writes
// its two failure lines to out and throws the Error of the stage CDM_execute with an empty message.
void build_stress_grid(StressGrid& grid, std::ostream& out);
// Sets every record's tensor R^T diag(1, Phi, 0) R.
void fill_grid_tensors(StressGrid& grid);
// The sigma1 and sigma3 axes of a record, azimuths in [0, 2 pi), not reversed.
struct GridAxes {
    AzimuthPlunge sigma1, sigma3;
};
GridAxes grid_point_axes(const StressGridPoint& point);

} // namespace tarsel
