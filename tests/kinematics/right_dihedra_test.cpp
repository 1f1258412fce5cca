#include "kinematics/right_dihedra.h"

#include "common/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace tarsel::kinematics {
namespace {

using geometry::Vector;

// Three faults whose normals into the hanging wall and slips are known by
// hand: a normal fault and a thrust dipping east, and sinistral slip on a
// plane dipping 60 east.
std::vector<HangingWallSlip> three_faults()
{
    return {{{0.8660254037844386, 0.0, 0.5}, {0.5, 0.0, -0.8660254037844386}},
            {{0.5, 0.0, 0.8660254037844386}, {-0.8660254037844386, 0.0, 0.5}},
            {{0.8660254037844386, 0.0, 0.5}, {0.0, 1.0, 0.0}}};
}

// (d . n)(d . u) < 0 worked out for each fault and direction.
TEST(RightDihedra, PercentagesCountedByHand)
{
    struct Case {
        geometry::TrendPlunge d;
        double percent; // of the three faults
    };
    const Case cases[] = {
        {{0, 60}, 200.0 / 3.0},                       // the normal fault's and the sinistral one's
        {{45, 10}, 100.0 / 3.0},                      // the thrust's alone
        {{200, 30}, 200.0 / 3.0}, {{300, 45}, 100.0}, // all three
        {{135, 70}, 100.0 / 3.0},
    };
    const std::vector<HangingWallSlip> faults = three_faults();
    std::vector<Vector> directions;
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(compressional_percent(faults, geometry::unit_vector(c.d)), c.percent)
            << c.d.trend << "/" << c.d.plunge;
        // The upper end of the line is the same direction's other end.
        EXPECT_DOUBLE_EQ(compressional_percent(faults, -geometry::unit_vector(c.d)), c.percent);
        directions.push_back(geometry::unit_vector(c.d));
    }
    const std::vector<double> swept = compressional_percents(faults, directions, 2);
    for (std::size_t i = 0; i < directions.size(); ++i)
        EXPECT_DOUBLE_EQ(swept[i], cases[i].percent) << i;
}

TEST(RightDihedra, GridCoversTheLowerHemisphereEvenly)
{
    const HemisphereGrid grid = hemisphere_grid();
    // 2 pi steradians hold 20626.5 square degrees.
    EXPECT_NEAR(double(grid.directions.size()), 20626.5, 50.0);
    EXPECT_NEAR(std::accumulate(grid.shares.begin(), grid.shares.end(), 0.0), 1.0, 1e-12);
    const double mean = 1.0 / double(grid.shares.size());
    for (std::size_t i = 0; i < grid.directions.size(); ++i) {
        EXPECT_LE(grid.directions[i].z, 0.0);
        EXPECT_NEAR(grid.shares[i], mean, 0.5 * mean);
    }
    // Equal areas: the share below a plunge of 30 degrees is 1 - sin 30.
    double low = 0.0;
    for (std::size_t i = 0; i < grid.directions.size(); ++i)
        if (-grid.directions[i].z < std::sin(30.0 * 3.141592653589793 / 180.0))
            low += grid.shares[i];
    EXPECT_NEAR(low, 0.5, 0.002);
}

// The single-precision sweep agrees with the count in double but for
// directions within a rounding of a fault's planes.
TEST(RightDihedra, SweepAgreesWithTheCountInDouble)
{
    std::mt19937_64 random(5);
    std::normal_distribution<double> gauss;
    std::vector<HangingWallSlip> faults;
    for (int i = 0; i < 37; ++i) {
        const Vector n = geometry::unit({gauss(random), gauss(random), gauss(random)});
        const Vector r{gauss(random), gauss(random), gauss(random)};
        faults.push_back({n, geometry::unit(r - geometry::dot(r, n) * n)});
    }
    const HemisphereGrid grid = hemisphere_grid();
    for (int threads : {1, 3}) {
        const std::vector<double> swept = compressional_percents(faults, grid.directions, threads);
        ASSERT_EQ(swept.size(), grid.directions.size());
        int differing = 0;
        for (std::size_t i = 0; i < swept.size(); ++i) {
            const double exact = compressional_percent(faults, grid.directions[i]);
            EXPECT_LE(std::fabs(swept[i] - exact), 100.0 / 37.0 + 1e-9);
            differing += swept[i] != exact;
        }
        EXPECT_LE(differing, 2) << threads;
    }
}

// One fault compresses half of every line: the full region is half the
// hemisphere about P, the empty one half about T.
TEST(RightDihedra, RegionsOfOneFault)
{
    const HangingWallSlip fault = three_faults()[0];
    const PtAxes axes = pt_axes(fault);
    const RightDihedra r = right_dihedra({fault}, 2);
    EXPECT_EQ(r.max_percent, 100.0);
    EXPECT_EQ(r.min_percent, 0.0);
    ASSERT_TRUE(r.full && r.empty);
    EXPECT_NEAR(r.full->share, 0.5, 0.005);
    EXPECT_NEAR(r.empty->share, 0.5, 0.005);
    EXPECT_LT(geometry::angle_between_lines(r.full->centre, axes.p), 1.0);
    EXPECT_LT(geometry::angle_between_lines(r.empty->centre, axes.t), 1.0);
}

// Two faults of opposite kinematics leave no line compressed by both or
// by neither.
TEST(RightDihedra, NoRegionsWhereTheFaultsDisagree)
{
    const HangingWallSlip normal = three_faults()[0];
    const HangingWallSlip reversed{normal.normal, -normal.slip};
    const RightDihedra r = right_dihedra({normal, reversed}, 1);
    EXPECT_FALSE(r.full);
    EXPECT_FALSE(r.empty);
    EXPECT_EQ(r.max_percent, 50.0);
    EXPECT_EQ(r.min_percent, 50.0);
}

} // namespace
} // namespace tarsel::kinematics
