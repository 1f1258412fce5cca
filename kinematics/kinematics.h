// The kinematic first look at a set of faults, beside the inversion: each
// fault's P, T and B axes, their averages with bootstrap cones, and the
// right dihedra, with the percentages at the refined state's sigma1 and
// sigma3 (counted at the axes themselves, not read from the grid).
#pragma once

#include "answer/answer.h"
#include "answer/stress_state.h"
#include "fault_data.h"
#include "kinematics/bingham.h"
#include "kinematics/pt_axes.h"
#include "kinematics/right_dihedra.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarsel::kinematics {

struct Options {
    int resamples = 1000;   // 0: no cones
    std::uint64_t seed = 1; // the answer's: the same resamples as the stress answer's
    double level = 95.0;    // percent, above 0 and at most 100
    int threads = 0;        // 0: one per core
    // Looked at between passes of the cones and between the stages: once
    // set, the kinematics end by Stopped (common/stop.h).
    const std::atomic<bool>* stop = nullptr;
};

// Half-angles (degrees) of the cones about the average axes that hold the
// level's share of the resamples' own averages (angles between lines), in
// the order of AxisTriple.
struct Cones {
    double level = 95.0;
    int resamples = 0;
    std::uint64_t seed = 1;
    double linked[3] = {}, p[3] = {}, t[3] = {};
};

struct Kinematics {
    std::vector<PtAxes> axes; // per datum, in file order
    Averages averages;
    std::optional<Cones> cones;
    RightDihedra dihedra;
    std::optional<double> sigma1_percent, sigma3_percent; // with a refined state
};

// Throws Error without data or for options out of range.
Kinematics kinematics_of(const FaultSlipData& data, const answer::StressState* refined, const Options& options);
// The same for an answer's data and its refined state.
Kinematics kinematics_of_answer(const answer::Answer& a, const Options& options);

// The cones alone, from the resamples numbered 0 to resamples - 1 of seed.
Cones cones_of(const std::vector<FaultTensors>& faults, const Averages& whole, const Options& options);

} // namespace tarsel::kinematics
