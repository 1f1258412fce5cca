// What the fast fill's tests share: the whole stress grid, made once, and
// data built from attitudes, from vectors or at random.
#pragma once

#include "fault_data.h"
#include "orientation.h"
#include "stress_grid.h"

#include <cstdint>

namespace tarsel::test {

// The 59400 points with their tensors, made on first use.
const StressGrid& the_grid();

FaultSlipDatum datum(float dip_direction, float dip, float azimuth, float plunge, char sense);
// A datum given by its vectors, as prepare_fault_slip_data would leave it.
FaultSlipDatum datum_of_vectors(DirectionCosines normal, DirectionCosines slip);

// count random planes, each with a lineation lying in it and the sense
// letters NRDSnrds in turn; the same for the same seed.
FaultSlipData random_valid_data(int count, std::uint64_t seed);

} // namespace tarsel::test
