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
// A plane dipping d east carries sin(2 d) / 2 of shear: below 0.05 no fit
// (weight 0), from 0.05 to 0.1 its weight in proportion.
TEST(FitOf, PlanesAgainstThePrincipalAxes)
{
    // sigma1 vertical, sigma3 east-west, sigma2 north-south.
    const geometry::Matrix t = reduced_tensor(state_from(0, 90, 90, 0, 0.4));
    struct Case {
        const char* what;
        FaultSlipDatum datum;
        double misfit, normal, shear, weight;
        bool no_shear;
    };
    const Case cases[] = {
        {"normal fault dipping 45 east, slip down the dip", datum_of(90, 45, 90, 45, 'N'), 0.0, 0.5, 0.5, 1.0, false},
        {"the same plane, slip up the dip", datum_of(90, 45, 90, 45, 'R'), 180.0, 0.5, 0.5, 0.0, false},
        {"the same plane, slip along the strike", datum_of(90, 45, 0, 0, 'S'), 90.0, 0.5, 0.5, 0.5, false},
        {"the same plane, slip 30 degrees off the dip", datum_of(90, 45, 50.7684795, 37.7612439, 'N'), 30.0, 0.5, 0.5,
         5.0 / 6.0, false},
        {"horizontal plane: normal to sigma1, no shear", datum_of(0, 0, 90, 0, 'D'), 90.0, 1.0, 0.0, 0.0, true},
        {"vertical plane striking east: normal to sigma2", datum_of(0, 90, 90, 0, 'D'), 90.0, 0.4, 0.0, 0.0, true},
        {"vertical plane striking north: normal to sigma3", datum_of(90, 90, 0, 0, 'S'), 90.0, 0.0, 0.0, 0.0, true},
        {"dipping 1.72 east: shear 0.03, too little", datum_of(90, 1.71990638f, 90, 1.71990638f, 'N'), 90.0, 0.99910,
         0.03, 0.0, true},
        {"dipping 4.31 east: shear 0.075, half the weight", datum_of(90, 4.31346328f, 90, 4.31346328f, 'N'), 0.0,
         0.99434, 0.075, 0.5, false},
        {"dipping 5.18 east, slip up the dip: shear 0.09", datum_of(90, 5.18487990f, 90, 5.18487990f, 'R'), 180.0,
         0.99183, 0.09, 0.0, false},
        // share 0.8^2 (3 - 1.6) = 0.896 of the weight 0.5
        {"dipping 5.18 east, slip along the strike", datum_of(90, 5.18487990f, 0, 0, 'S'), 90.0, 0.99183, 0.09, 0.448,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DatumFit f = fit_of(t, c.datum, 2);
        EXPECT_NEAR(f.misfit, c.misfit, 2e-5); // the file's float angles
        EXPECT_NEAR(f.normal_stress, c.normal, 1e-5);
        EXPECT_NEAR(f.shear_stress, c.shear, 1e-6);
        EXPECT_NEAR(f.weight, c.weight, 2e-5); // 20 times the shear's error in between
        EXPECT_EQ(f.no_shear, c.no_shear);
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
    FaultSlipData data = synthetic_data(states[0], options);
    int low_shear = 0;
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
                ASSERT_NEAR(f.normal_stress, sigma, 1e-14);
                ASSERT_NEAR(f.shear_stress, tau, 1e-14);
                // Below 0.05 of shear no fit; to 0.1 the weight rising as the
                // smooth step 3 t^2 - 2 t^3 of t = (tau - 0.05) / 0.05.
                ASSERT_EQ(f.no_shear, tau < 0.05) << tau;
                low_shear += tau < 0.1;
                if (f.no_shear) {
                    ASSERT_EQ(f.weight, 0.0);
                    continue;
                }
                const double t = std::fmin(1.0, (tau - 0.05) / 0.05), share = 3 * t * t - 2 * t * t * t;
                ASSERT_NEAR(f.misfit, angle, 2e-6); // the arccosine's own error near 0 and 180
                ASSERT_NEAR(f.weight, share * double_weight_function(number)(angle / degrees), 1e-7);
            }
        }
    }
    EXPECT_GT(low_shear, 0); // the planes reach below full shear
}

// The objective is the sum of the data's weights; the mean misfit is that
// of the data with shear, the others counted apart. Planes drawn with any
// shear (min_shear 0) put some below the limit.
TEST(TotalWeight, SumsTheWeightsAndMeanMisfitTheAngles)
{
    const StressState s = state_from(45, 30, 225, 60, 0.6);
    for (const double min_shear : {0.1, 0.0}) {
        SCOPED_TRACE(min_shear);
        SyntheticData options;
        options.count = 300;
        options.noise = 20.0;
        options.min_shear = min_shear;
        FaultSlipData data = synthetic_data(s, options);
        const geometry::Matrix t = reduced_tensor(s);
        const std::vector<PlaneSlip> planes = plane_slips_of(data);
        for (int number = 1; number <= 4; ++number) {
            double weights = 0.0, misfits = 0.0;
            std::size_t without = 0;
            for (const FaultSlipDatum& d : data) {
                const DatumFit f = fit_of(t, d, number);
                weights += f.weight;
                misfits += f.no_shear ? 0.0 : f.misfit;
                without += f.no_shear;
            }
            EXPECT_EQ(without > 0, min_shear == 0.0) << without;
            EXPECT_NEAR(total_weight(t, planes, double_weight_function(number)), weights, 1e-11);
            const MisfitMean m = misfit_mean(t, planes);
            EXPECT_EQ(m.no_shear, without);
            EXPECT_NEAR(m.mean, misfits / double(data.size() - without), 1e-12);
            EXPECT_EQ(mean_misfit(t, planes), m.mean);
        }
    }
    // No plane with shear, no mean.
    const geometry::Matrix t = reduced_tensor(state_from(0, 90, 90, 0, 0.4));
    EXPECT_TRUE(std::isnan(mean_misfit(t, {})));
    EXPECT_TRUE(std::isnan(mean_misfit(t, plane_slips_of({datum_of(0, 0, 90, 0, 'D'), datum_of(0, 90, 90, 0, 'D')}))));
}

} // namespace
} // namespace tarsel::answer
