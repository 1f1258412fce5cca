// The faults' average kinematic axes.
//
// The linked Bingham axes are the principal axes of the summed moment
// tensors of unit faults, (n u^T + u n^T) / 2 with n and u as in
// pt_axes.h: their eigenvalues, divided by the number of data, in
// ascending order, the most negative (shortening) first, then the
// intermediate, then the extension axis. The Bingham axes of the P or of
// the T axes are the principal axes of their orientation tensor, the mean
// of p p^T: eigenvalues in descending order, the first axis the
// distribution's mean, the eigenvalues summing to 1.
#pragma once

#include "common/geometry.h"
#include "kinematics/pt_axes.h"

#include <cstdint>
#include <vector>

namespace tarsel::kinematics {

// Three unit axes at their lower ends, each with its eigenvalue.
struct AxisTriple {
    geometry::Vector axes[3];
    double values[3] = {};
};

// A fault's three symmetric tensors, upper triangles (xx, xy, xz, yy, yz,
// zz): its moment tensor, p p^T and t t^T.
struct FaultTensors {
    double moment[6], p[6], t[6];
};
FaultTensors fault_tensors(const HangingWallSlip& fault);
std::vector<FaultTensors> fault_tensors(const std::vector<HangingWallSlip>& faults);

// The three averages of a set of faults; counts, when given, weights fault
// j by counts[j] (a resample's draws), the divisor then their sum.
struct Averages {
    AxisTriple linked, p, t;
};
Averages averages(const std::vector<FaultTensors>& faults, const std::int16_t* counts = nullptr);
// The averages of resamples (at most max_pass of them) in one pass over
// the faults, resample r weighting fault j by counts[r * faults.size() +
// j]: each the same, to the bit, as averages() of its own counts.
inline constexpr std::size_t max_pass = 8;
void resampled_averages(const std::vector<FaultTensors>& faults, const std::int16_t* counts, std::size_t resamples,
                        Averages* out);

// The principal axes of a symmetric tensor divided by count, in ascending
// or descending order of their values.
AxisTriple ascending_axes(const geometry::Matrix& sum, double count);
AxisTriple descending_axes(const geometry::Matrix& sum, double count);

} // namespace tarsel::kinematics
