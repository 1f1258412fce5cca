#include "testing/synthetic_data.h"

#include "answer/misfit.h"
#include "testing/answer_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace tarsel::answer {
namespace {

using testing::state_from;

FaultSlipData read(const std::string& text)
{
    FaultSlipData data = read_fault_slip_text(text);
    prepare_fault_slip_data(data);
    return data;
}

// Without noise every datum, read back as the inversion reads it, slips
// along the shear traction of the state it was made from: its misfit is
// only the rounding of its angles to four decimals. The lineations lie in
// their planes, point down, and the strike-slip state's gentle ones carry
// D and S.
TEST(SyntheticData, ExactDataSlipAlongTheirShearTraction)
{
    const StressState states[] = {state_from(0, 90, 120, 0, 0.5), state_from(40, 0, 0, 90, 0.3),
                                  state_from(75, 0, 165, 0, 0.6), state_from(200, 35, 330, 40, 0.45)};
    std::set<char> senses;
    for (const StressState& s : states) {
        SyntheticData options;
        options.count = 200;
        const FaultSlipData data = read(synthetic_data_text(s, options));
        ASSERT_EQ(data.size(), 200u);
        const geometry::Matrix t = reduced_tensor(s);
        for (const FaultSlipDatum& d : data) {
            const PlaneSlip p = plane_slip_of(d);
            EXPECT_LT(misfit_angle(t, p) * 180.0 / 3.141592653589793, 1e-3);
            EXPECT_LT(std::fabs(geometry::dot(p.normal, p.slip)), 1e-5);
            EXPECT_GE(d.slip_plunge, 0.0f);
            EXPECT_GE(d.dip, 10.0f);
            senses.insert(d.sense);
        }
    }
    EXPECT_EQ(senses, (std::set<char>{'D', 'N', 'R', 'S'}));
}

// The noise turns each slip in its plane: the misfits' root mean square is
// the noise's standard deviation, within sampling error.
TEST(SyntheticData, NoiseTurnsTheSlipInItsPlane)
{
    const StressState s = state_from(75, 0, 165, 0, 0.6);
    for (double noise : {5.0, 10.0}) {
        SyntheticData options;
        options.count = 2000;
        options.noise = noise;
        const FaultSlipData data = read(synthetic_data_text(s, options));
        const geometry::Matrix t = reduced_tensor(s);
        double squares = 0.0;
        for (const FaultSlipDatum& d : data) {
            const double x = misfit_angle(t, plane_slip_of(d)) * 180.0 / 3.141592653589793;
            squares += x * x;
        }
        EXPECT_NEAR(std::sqrt(squares / 2000.0), noise, 0.05 * noise);
    }
    // Random slips: misfits spread evenly over 0 to 180 degrees.
    SyntheticData options;
    options.count = 2000;
    options.random_slip = true;
    const FaultSlipData data = read(synthetic_data_text(s, options));
    double sum = 0.0;
    for (const FaultSlipDatum& d : data)
        sum += misfit_angle(reduced_tensor(s), plane_slip_of(d)) * 180.0 / 3.141592653589793;
    EXPECT_NEAR(sum / 2000.0, 90.0, 3.0);
}

TEST(SyntheticData, TheSeedDecides)
{
    const StressState s = state_from(10, 60, 190, 30, 0.4);
    SyntheticData a, b;
    b.seed = 2;
    EXPECT_EQ(synthetic_data_text(s, a), synthetic_data_text(s, a));
    EXPECT_NE(synthetic_data_text(s, a), synthetic_data_text(s, b));
}

} // namespace
} // namespace tarsel::answer
