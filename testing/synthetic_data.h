// Fault-slip data made from a known stress state: the forward model the
// answer is tested and measured with.
//
// Each datum is a random plane (its pole uniform over the sphere, dipping
// at least 10 degrees, carrying at least min_shear of s1 - s3 in shear)
// whose slip is the direction of the state's shear traction on it, then
// turned within the plane by a normally distributed noise angle. It is
// written as a geologist writes it: dip direction, dip, the lineation's
// trend and plunge at its lower end, and the sense of the hanging wall's
// movement: N or R, or for lineations plunging less than 15 degrees D or S
// where the lineation's trend tells them apart.
#pragma once

#include "answer/stress_state.h"
#include "fault_data.h"

#include <cstdint>
#include <string>

namespace tarsel::answer {

struct SyntheticData {
    int count = 40;
    std::uint64_t seed = 1;
    double noise = 0.0;       // standard deviation of the turn of the slip in its plane, degrees
    bool random_slip = false; // slip uniform in its plane: data of no common stress state
    double min_shear = 0.1;   // planes with less shear stress are drawn again
    int decimals = 4;         // of the angles written
};

// The text of a data file, one datum per line.
std::string synthetic_data_text(const StressState& state, const SyntheticData& options);
// The same data read back as the data file's reader reads them, and
// prepared.
FaultSlipData synthetic_data(const StressState& state, const SyntheticData& options);

} // namespace tarsel::answer
