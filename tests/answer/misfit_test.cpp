#include "answer/misfit.h"

#include "common/error.h"
#include "testing/answer_testing.h"
#include "weight_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace tarsel::answer {
namespace {

using geometry::Vector;
using testing::state_from;

constexpr double degrees = 180.0 / std::numbers::pi;

FaultSlipDatum datum_of(float dip_direction, float dip, float azimuth, float plunge, char sense)
{
    FaultSlipData data{{dip_direction, dip, azimuth, plunge, sense, {}, {}}};
    prepare_fault_slip_data(data);
    return data[0];
}

// The same formulas and constants as the fitness stage's weights: at every
// float angle they give the same double, to the bit.
TEST(DoubleWeightFunction, TheFitnessStagesWeightsAtFloatAngles)
{
    for (int number = 1; number <= 4; ++number) {
        const DoubleWeightFunction w = double_weight_function(number);
        const WeightFunction reference = weight_function(number);
        for (int i = 0; i <= 100000; ++i) {
            const float x = float(wf_pi * i / 100000.0);
            ASSERT_EQ(w(x), reference(x)) << "function " << number << " at " << x;
        }
    }
    EXPECT_THROW(double_weight_function(0), Error);
    EXPECT_THROW(double_weight_function(5), Error);
}

// Planes placed against the principal axes by hand (Phi 0.4): a plane at
// 45 degrees between sigma1 and sigma3 carries normal stress 1/2 and shear
// stress 1/2 pointing up its dip; a plane normal to an axis carries none.
TEST(FitOf, PlanesAgainstThePrincipalAxes)
{
    // sigma1 vertical, sigma3 east-west, sigma2 north-south.
    const geometry::Matrix t = reduced_tensor(state_from(0, 90, 90, 0, 0.4));
    struct Case {
        const char* what;
        FaultSlipDatum datum;
        double misfit, normal, shear;
    };
    const Case cases[] = {
        {"normal fault dipping 45 east, slip down the dip", datum_of(90, 45, 90, 45, 'N'), 0.0, 0.5, 0.5},
        {"the same plane, slip up the dip", datum_of(90, 45, 90, 45, 'R'), 180.0, 0.5, 0.5},
        {"the same plane, slip along the strike", datum_of(90, 45, 0, 0, 'S'), 90.0, 0.5, 0.5},
        {"the same plane, slip 30 degrees off the dip", datum_of(90, 45, 50.7684795, 37.7612439, 'N'), 30.0, 0.5, 0.5},
        {"horizontal plane: normal to sigma1, no shear", datum_of(0, 0, 90, 0, 'D'), 90.0, 1.0, 0.0},
        {"vertical plane striking east: normal to sigma2", datum_of(0, 90, 90, 0, 'D'), 90.0, 0.4, 0.0},
        {"vertical plane striking north: normal to sigma3", datum_of(90, 90, 0, 0, 'S'), 90.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DatumFit f = fit_of(t, c.datum, 2);
        EXPECT_NEAR(f.misfit, c.misfit, 2e-5); // the file's float angles
        EXPECT_NEAR(f.normal_stress, c.normal, 1e-7);
        EXPECT_NEAR(f.shear_stress, c.shear, 1e-7);
        EXPECT_NEAR(f.weight, 1.0 - f.misfit / 180.0, 1e-7);
    }
}

// The misfit written out from first principles: the traction by the
// tensor's rows, its shear part, and the arccosine of the normalised dot
// product with the slip, for many planes and slips under several tensors.
TEST(FitOf, AgreesWithTheAngleFromFirstPrinciples)
{
    const StressState states[] = {state_from(10, 70, 200, 20, 0.3), state_from(123, 5, 30, 30, 0.85),
                                  state_from(300, 45, 120, 45, 0.0)};
    SyntheticData options;
    options.count = 200;
    options.random_slip = true;
    options.min_shear = 0.0;
    FaultSlipData data = read_fault_slip_text(synthetic_data_text(states[0], options));
    prepare_fault_slip_data(data);
    for (const StressState& s : states) {
        const geometry::Matrix t = reduced_tensor(s);
        for (int number = 1; number <= 4; ++number) {
            for (const FaultSlipDatum& d : data) {
                const double n[3] = {d.normal.x, d.normal.y, d.normal.z};
                const double u[3] = {d.slip.x, d.slip.y, d.slip.z};
                double traction[3] = {}, sigma = 0.0;
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        traction[r] += t.m[r][c] * n[c] / std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                const double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                for (int r = 0; r < 3; ++r)
                    sigma += traction[r] * n[r] / nn;
                double shear[3], tau = 0.0, uu = 0.0, dot = 0.0;
                for (int r = 0; r < 3; ++r) {
                    shear[r] = traction[r] - sigma * n[r] / nn;
                    tau += shear[r] * shear[r];
                    uu += u[r] * u[r];
                }
                tau = std::sqrt(tau);
                for (int r = 0; r < 3; ++r)
                    dot += shear[r] / tau * u[r] / std::sqrt(uu);
                const double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, dot))) * degrees;
                const DatumFit f = fit_of(t, d, number);
                ASSERT_NEAR(f.misfit, angle, 2e-6); // the arccosine's own error near 0 and 180
                ASSERT_NEAR(f.normal_stress, sigma, 1e-14);
                ASSERT_NEAR(f.shear_stress, tau, 1e-14);
                ASSERT_NEAR(f.weight, double_weight_function(number)(angle / degrees), 1e-7);
            }
        }
    }
}

TEST(TotalWeight, SumsTheWeightsAndMeanMisfitTheAngles)
{
    const StressState s = state_from(45, 30, 225, 60, 0.6);
    SyntheticData options;
    options.count = 50;
    options.noise = 20.0;
    FaultSlipData data = read_fault_slip_text(synthetic_data_text(s, options));
    prepare_fault_slip_data(data);
    const geometry::Matrix t = reduced_tensor(s);
    const std::vector<PlaneSlip> planes = plane_slips_of(data);
    for (int number = 1; number <= 4; ++number) {
        double weights = 0.0, misfits = 0.0;
        for (const FaultSlipDatum& d : data) {
            weights += fit_of(t, d, number).weight;
            misfits += fit_of(t, d, number).misfit;
        }
        EXPECT_NEAR(total_weight(t, planes, double_weight_function(number)), weights, 1e-12);
        EXPECT_NEAR(mean_misfit(t, planes), misfits / double(data.size()), 1e-12);
    }
    EXPECT_EQ(mean_misfit(t, {}), 0.0);
}

} // namespace
} // namespace tarsel::answer
