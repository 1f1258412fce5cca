// How a fault-slip datum fits a stress state, in double precision.
//
// Notation as in answer/stress_state.h. The predicted slip on a plane of
// downward unit normal n is the direction of the shear part of the
// traction T n, as in the fitness stage (main_processor/fitness.h); the
// misfit is the angle between it and the datum's slip vector, 0 to 180
// degrees, and a plane that carries no shear stress (less than 2^-22 of
// s1 - s3, the fitness stage's "no direction") has a misfit of 90 degrees.
// Angles are radians inside, degrees in DatumFit.
#pragma once

#include "common/geometry.h"
#include "fault_data.h"
#include "weight_functions.h"

#include <vector>

namespace tarsel::answer {

// The weight function number 1 to 4 of main_processor/weight_functions.h of
// a misfit angle x in radians held in double rather than rounded to float.
// Throws Error for any other number.
DoubleWeightFunction double_weight_function(int weight_number);

// A datum's plane normal and slip as unit vectors in double.
struct PlaneSlip {
    geometry::Vector normal, slip;
};
PlaneSlip plane_slip_of(const FaultSlipDatum& datum);
std::vector<PlaneSlip> plane_slips_of(const FaultSlipData& data);

// The misfit angle in radians, 0 to pi.
double misfit_angle(const geometry::Matrix& tensor, const PlaneSlip& datum);

// How one datum fits a state.
struct DatumFit {
    double misfit = 0.0;        // degrees, 0 to 180
    double weight = 0.0;        // the weight function of the misfit
    double normal_stress = 0.0; // n . T n
    double shear_stress = 0.0;  // |T n - (n . T n) n|
};
DatumFit fit_of(const geometry::Matrix& tensor, const FaultSlipDatum& datum, int weight_number);

// The sum over the data of the weights of their misfits: the objective the
// refinement maximises, the fitness without its rounding to whole steps.
double total_weight(const geometry::Matrix& tensor, const std::vector<PlaneSlip>& data, DoubleWeightFunction w);
// The mean misfit in degrees; 0 without data.
double mean_misfit(const geometry::Matrix& tensor, const std::vector<PlaneSlip>& data);

} // namespace tarsel::answer
