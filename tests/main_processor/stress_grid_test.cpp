/*
 * Checks the grid of trial stress states: the spiral of 300 directions behind it, the order of its
 * 59400 records, and the tensor and principal axes that belong to each record. The direction tests
 * call the generator themselves, while the others share one grid, built and filled before the
 * first of them and released after the last. Because the grid is shared, a test must not change
 * it. Angles are held in radians and turned into degrees for comparison with tabulated values.
 */
#include "stress_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>

namespace tarsel {
namespace {

constexpr double degrees = 180.0 / 3.14159265358979323846;

// The grid is built once for all the tests that only read it.
class StressGridTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Building sets the angles and ratios and filling adds the tensors that go with them, so
        // the two calls must keep this order.
        grid_ = std::make_unique<StressGrid>();
        build_stress_grid(*grid_, std::cout);
        fill_grid_tensors(*grid_);
    }
    static void TearDownTestSuite() { grid_.reset(); }
    // Record k as the description numbers them, from 1.
    static const StressGridPoint& record(int k) { return (*grid_)[std::size_t(k - 1)]; }
    // Static because GoogleTest makes a new fixture object for each test; an ordinary member would
    // mean building the grid again every time.
    static std::unique_ptr<StressGrid> grid_;
};
std::unique_ptr<StressGrid> StressGridTest::grid_;

TEST(GssPoints, DegreesToTwoDecimals)
{
    const std::vector<PolarAngles> points = generate_GSS_points(300);
    // A wrong size must stop the test here, since the cases below index as far as points[299].
    ASSERT_EQ(points.size(), 300u);
    struct Case {
        int i;
        double theta, phi;
    };
    const Case cases[] = {
        {1, 176.58, -67.33}, {2, 175.32, 103.13}, {3, 173.37, 176.12},   {4, 171.88, 235.76},  {5, 170.63, 287.46},
        {6, 169.52, 333.74}, {7, 168.51, 16.02},  {100, 132.02, 166.91}, {299, 90.29, 202.64}, {300, 90.10, 211.06},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(points[c.i - 1].theta * degrees, c.theta, 0.005) << "point " << c.i;
        EXPECT_NEAR(points[c.i - 1].phi * degrees, c.phi, 0.005) << "point " << c.i;
    }
}

TEST(GssPoints, LowerHemisphereOnlyAndOnlyPointOneWest)
{
    const std::vector<PolarAngles> points = generate_GSS_points(300);
    // Point 1 is left out of the range check on phi: its value is negative, -1.175, and is not
    // wrapped into 0 to 2 pi.
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_GT(points[i].theta, half_pi_f) << i + 1; // strictly below the horizontal
        EXPECT_LT(points[i].theta, 3.1415f) << i + 1;   // none on the vertical axis
        if (i > 0) {
            EXPECT_GE(points[i].phi, 0.0f) << i + 1;
            EXPECT_LT(points[i].phi, two_pi_f) << i + 1;
        }
    }
    EXPECT_LT(points[0].phi, 0.0f);
    EXPECT_NEAR(points[0].theta, 3.082, 0.0005);
    EXPECT_NEAR(points[0].phi, -1.175, 0.0005);
    // Point 2 follows from h = -1 + 2/599 and one spiral step from phi = 0.
    const double h = -1.0 + 2.0 / 599.0;
    // With 1 - h * h about 0.00667, the step is 0.14697 / 0.08165 = 1.800, which is the 103.13
    // degrees tabulated for point 2.
    EXPECT_NEAR(points[1].phi, 3.6 / std::sqrt(600.0) / std::sqrt(1 - h * h), 1e-5);
}

TEST_F(StressGridTest, RecordsInGenerationOrder)
{
    for (int k = 1; k <= 11; ++k) {
        EXPECT_EQ(record(k).euler_theta, record(1).euler_theta);
        EXPECT_EQ(record(k).euler_phi, record(1).euler_phi);
        EXPECT_EQ(record(k).euler_psi, 0.0f);
    }
    // Compared exactly, so the ratios cannot come from a running sum: 0.1f added ten times in
    // float gives 1.0000001, not 1.
    const float ratios[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
    for (int r = 0; r < 11; ++r)
        EXPECT_EQ(record(r + 1).stress_ratio, ratios[r]);

    // After eleven ratios psi advances by 10 degrees and the ratio starts again from 0.
    EXPECT_EQ(record(12).euler_psi, 0.17453292f);
    EXPECT_EQ(record(12).stress_ratio, 0.0f);

    // One direction takes 18 values of psi times 11 ratios, 198 records, so the second direction
    // begins at record 199.
    EXPECT_NEAR(record(199).euler_theta, 3.0599, 0.00005);
    EXPECT_NEAR(record(199).euler_phi, 1.8000, 0.00005);
    EXPECT_EQ(record(199).euler_psi, 0.0f);
    EXPECT_EQ(record(199).stress_ratio, 0.0f);

    // The last psi is 170 degrees; 180 would only reverse two of the axes and repeat the tensor of
    // psi = 0.
    EXPECT_EQ(record(59400).euler_psi, 2.9670596f);
    EXPECT_EQ(record(59400).stress_ratio, 1.0f);
    EXPECT_NEAR(record(59400).euler_theta * degrees, 90.10, 0.005);
    for (const StressGridPoint& g : *grid_)
        EXPECT_EQ(g.fitness, 0);
}

TEST_F(StressGridTest, RecordOneTensor)
{
    const float* t = record(1).tensor; // T11 T21 T31 T12 T22 T32 T13 T23 T33
    // With psi and the ratio both 0 the tensor is sigma1's unit vector times itself. At azimuth
    // 157.33 that vector is (0.3854, -0.9227, 0), giving 0.1485, -0.3556 and 0.8515.
    EXPECT_NEAR(t[0], 0.1485, 0.00005);
    EXPECT_NEAR(t[1], -0.3556, 0.00005);
    EXPECT_NEAR(t[3], -0.3556, 0.00005);
    EXPECT_NEAR(t[4], 0.8515, 0.00005);
    for (int i : {2, 5, 6, 7, 8})
        EXPECT_NEAR(t[i], 0.0, 1e-7) << i;
}

TEST_F(StressGridTest, EveryTensorHasItsPrincipalAxesAndValues)
{
    for (const StressGridPoint& g : *grid_) {
        const RotationMatrix r = euler_rotation_matrix(g.euler_theta, g.euler_phi, g.euler_psi);
        const float* t = g.tensor;
        EXPECT_NEAR(t[0] + t[4] + t[8], 1.0 + g.stress_ratio, 1e-6);
        EXPECT_NEAR(t[1], t[3], 1e-7);
        EXPECT_NEAR(t[2], t[6], 1e-7);
        EXPECT_NEAR(t[5], t[7], 1e-7);
        // The rows of r.m are the principal axes, in the order of these values. Multiplying the
        // tensor by an axis must return that axis scaled by its value.
        const double values[3] = {1.0, g.stress_ratio, 0.0};
        for (int axis = 0; axis < 3; ++axis)
            for (int i = 0; i < 3; ++i) {
                double ti = 0;
                for (int j = 0; j < 3; ++j)
                    ti += double(t[j * 3 + i]) * r.m[axis][j];
                ASSERT_NEAR(ti, values[axis] * r.m[axis][i], 2e-6);
            }
    }
}

TEST_F(StressGridTest, AxesInDegrees)
{
    struct Case {
        int k;
        double az1, pl1, az3, pl3;
    };
    const Case cases[] = {
        {1, 157.33, 0.00, 247.33, 86.58},
        {12, 167.31, -0.59, 247.33, 86.58},
        {59400, 58.93, -10.00, 328.94, 0.10},
    };
    for (const Case& c : cases) {
        // For record 1, sigma3 plunges 176.58 - 90 = 86.58 degrees, and its azimuth is sigma1's
        // plus 90.
        const GridAxes a = grid_point_axes(record(c.k));
        EXPECT_NEAR(a.sigma1.azimuth * degrees, c.az1, 0.005) << c.k;
        EXPECT_NEAR(a.sigma1.plunge * degrees, c.pl1, 0.005) << c.k;
        EXPECT_NEAR(a.sigma3.azimuth * degrees, c.az3, 0.005) << c.k;
        EXPECT_NEAR(a.sigma3.plunge * degrees, c.pl3, 0.005) << c.k;
    }
}

TEST_F(StressGridTest, Sigma1HorizontalOnlyWithoutTurn)
{
    // The sine of sigma1's plunge is -sin(psi) * sin(theta). It vanishes at psi = 0 and is
    // negative for the other turns, as both angles then lie strictly between 0 and 180 degrees.
    for (const StressGridPoint& g : *grid_) {
        const GridAxes a = grid_point_axes(g);
        if (g.euler_psi == 0.0f)
            ASSERT_EQ(a.sigma1.plunge, 0.0f);
        else
            ASSERT_LT(a.sigma1.plunge, 0.0f);
        ASSERT_GT(a.sigma3.plunge * degrees, 0.09);
        ASSERT_LT(a.sigma3.plunge * degrees, 86.59);
    }
}

} // namespace
} // namespace tarsel
