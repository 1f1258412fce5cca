// How a fault-slip datum fits a stress state, in double precision.
//
// Notation as in answer/stress_state.h. The predicted slip on a plane of
// downward unit normal n is the direction of the shear part of the
// traction T n, as in the fitness stage (main_processor/fitness.h); the
// misfit is the angle between it and the datum's slip vector, 0 to 180
// degrees, and a plane that carries no shear stress (less than 2^-22 of
// s1 - s3, the fitness stage's "no direction") has a misfit of 90 degrees.
// Angles are radians inside, degrees in DatumFit.
//
// The answer scores no plane whose shear stress is too small to predict a
// slip (no_shear_limit): such a plane weighs 0, no fit, and has no misfit.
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

// How much a plane's fit counts, by its shear stress tau (a share of
// s1 - s3; the greatest is 1/2). A turn of the axes by t radians changes
// the traction on a plane by up to t (s1 - s3), so the predicted slip
// swings by up to asin(t / tau): a turn of 1 degree by 20 degrees at tau
// 0.05 and 10 at 0.1, 2 degrees by 44 and 20. Below no_shear_limit the
// state rather than the datum sets the direction (the refinement could
// turn an axis onto a pole and call the datum a perfect fit): no misfit,
// weight 0. From full_shear on the weight of the misfit counts whole, and
// in between a share rising smoothly from 0 to 1, so that no state gains
// by bringing a plane close to the limit to steer its prediction (with a
// step at the limit the refinement stops there), and without a bend at
// either end, where optima of the objective would otherwise sit and the
// resampled states would not scatter as the refined state does (docs/
// answer.md). The generated data
// (testing/synthetic_data.h) draw their planes with at least full_shear
// under the true state.
inline constexpr double no_shear_limit = 0.05;
inline constexpr double full_shear = 0.1;
// The share of its weight a plane of shear stress tau keeps: 0 below
// no_shear_limit, 1 from full_shear on, in between the smooth step
// 3 t^2 - 2 t^3 of t = (tau - no_shear_limit) / (full_shear - no_shear_limit).
double shear_share(double tau);

// A datum's plane normal and slip as unit vectors in double.
struct PlaneSlip {
    geometry::Vector normal, slip;
};
PlaneSlip plane_slip_of(const FaultSlipDatum& datum);
std::vector<PlaneSlip> plane_slips_of(const FaultSlipData& data);

// The misfit angle in radians, 0 to pi, whatever the shear stress.
double misfit_angle(const geometry::Matrix& tensor, const PlaneSlip& datum);

// How one datum fits a state.
struct DatumFit {
    double misfit = 0.0;        // degrees, 0 to 180; 90 without shear
    double weight = 0.0;        // the weight function of the misfit times shear_share; 0 without shear
    double normal_stress = 0.0; // n . T n
    double shear_stress = 0.0;  // |T n - (n . T n) n|
    bool no_shear = false;      // shear_stress below no_shear_limit: no misfit, no fit
};
DatumFit fit_of(const geometry::Matrix& tensor, const FaultSlipDatum& datum, int weight_number);

// The sum over the data of the weights of their misfits, each times its
// shear_share: the objective the refinement maximises, the fitness
// without its rounding to whole steps, with the shear rule.
double total_weight(const geometry::Matrix& tensor, const std::vector<PlaneSlip>& data, DoubleWeightFunction w);
// The mean misfit in degrees of the data whose planes have shear, and how
// many have none; the mean is NaN when no plane has shear (or no datum):
// there is no misfit to average.
struct MisfitMean {
    double mean = 0.0;
    std::size_t no_shear = 0;
};
MisfitMean misfit_mean(const geometry::Matrix& tensor, const std::vector<PlaneSlip>& data);
// Its mean alone.
double mean_misfit(const geometry::Matrix& tensor, const std::vector<PlaneSlip>& data);

} // namespace tarsel::answer
