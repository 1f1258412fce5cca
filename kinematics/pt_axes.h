// Each fault's kinematic axes: P (shortening), T (extension) and B (the
// null axis), from its plane and the hanging wall's slip, in double.
//
// Notation (common/geometry.h): x east, y north, z up. With u the hanging
// wall's unit slip and n the unit normal pointing into the hanging wall
// (the reader's downward pole reversed), P lies along n - u, T along n + u
// and B along n x u. A normal fault has a steep P, a thrust a steep T.
#pragma once

#include "common/geometry.h"
#include "fault_data.h"

#include <vector>

namespace tarsel::kinematics {

// A datum's normal into the hanging wall and the hanging wall's slip, unit.
struct HangingWallSlip {
    geometry::Vector normal, slip;
};
HangingWallSlip hanging_wall_slip(const FaultSlipDatum& datum);
std::vector<HangingWallSlip> hanging_wall_slips(const FaultSlipData& data);

// Unit axes, each taken at its lower end (z <= 0).
struct PtAxes {
    geometry::Vector p, t, b;
};
PtAxes pt_axes(const HangingWallSlip& fault);

// v or -v, whichever points down (a horizontal v as it is).
geometry::Vector lower_end(geometry::Vector v);

} // namespace tarsel::kinematics
