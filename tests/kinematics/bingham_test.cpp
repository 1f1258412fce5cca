#include "kinematics/bingham.h"

#include "common/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tarsel::kinematics {
namespace {

using geometry::Matrix;
using geometry::Vector;

// Faults of random planes and slips in them, n pointing up.
std::vector<HangingWallSlip> random_faults(int count, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> gauss;
    std::vector<HangingWallSlip> faults;
    for (int i = 0; i < count; ++i) {
        Vector n = geometry::unit({gauss(random), gauss(random), gauss(random)});
        if (n.z < 0.0)
            n = -n;
        const Vector r{gauss(random), gauss(random), gauss(random)};
        faults.push_back({n, geometry::unit(r - geometry::dot(r, n) * n)});
    }
    return faults;
}

// The mean of a b^T + b a^T over pairs, written out apart from the unit.
Matrix mean_symmetric(const std::vector<Vector>& a, const std::vector<Vector>& b)
{
    Matrix m;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double x[3] = {a[i].x, a[i].y, a[i].z}, y[3] = {b[i].x, b[i].y, b[i].z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.m[r][c] += 0.5 * (x[r] * y[c] + y[r] * x[c]) / double(a.size());
    }
    return m;
}

// Each axis an eigenvector of m with its value, the three orthonormal, the
// values in the order asked for and summing to the trace.
void expect_eigen_solution(const Matrix& m, const AxisTriple& a, bool ascending)
{
    for (int k = 0; k < 3; ++k) {
        const Vector mv = m * a.axes[k];
        const Vector lv = a.values[k] * a.axes[k];
        EXPECT_LT(geometry::length(mv - lv), 1e-12) << "axis " << k;
        EXPECT_LE(a.axes[k].z, 0.0);
        for (int l = 0; l < 3; ++l)
            EXPECT_NEAR(geometry::dot(a.axes[k], a.axes[l]), k == l ? 1.0 : 0.0, 1e-12);
    }
    EXPECT_TRUE(ascending ? a.values[0] <= a.values[1] && a.values[1] <= a.values[2]
                          : a.values[0] >= a.values[1] && a.values[1] >= a.values[2]);
    EXPECT_NEAR(a.values[0] + a.values[1] + a.values[2], m.m[0][0] + m.m[1][1] + m.m[2][2], 1e-12);
}

// The leading eigenvector of a positive semidefinite matrix by power
// iteration: a solver of its own.
Vector power_iteration(const Matrix& m)
{
    Vector v = geometry::unit({0.3, -0.5, 0.8});
    for (int i = 0; i < 5000; ++i)
        v = geometry::unit(m * v);
    return v;
}

TEST(Bingham, EigenSolutionsOfRandomFaults)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        const std::vector<HangingWallSlip> faults = random_faults(20 + 30 * int(seed), seed);
        std::vector<Vector> n, u, p, t;
        for (const HangingWallSlip& f : faults) {
            n.push_back(f.normal);
            u.push_back(f.slip);
            p.push_back(geometry::unit(f.normal - f.slip));
            t.push_back(geometry::unit(f.normal + f.slip));
        }
        const Averages a = averages(fault_tensors(faults));
        const Matrix moment = mean_symmetric(n, u), pp = mean_symmetric(p, p), tt = mean_symmetric(t, t);
        expect_eigen_solution(moment, a.linked, true);
        expect_eigen_solution(pp, a.p, false);
        expect_eigen_solution(tt, a.t, false);
        EXPECT_NEAR(a.p.values[0] + a.p.values[1] + a.p.values[2], 1.0, 1e-12);
        EXPECT_LT(geometry::angle_between_lines(power_iteration(pp), a.p.axes[0]), 1e-6) << seed;
        EXPECT_LT(geometry::angle_between_lines(power_iteration(tt), a.t.axes[0]), 1e-6) << seed;
        // The shortening axis leads for the moment tensor turned positive
        // semidefinite by a shift.
        Matrix shifted = moment;
        for (int r = 0; r < 3; ++r)
            shifted.m[r][r] = 1.0 - shifted.m[r][r];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (r != c)
                    shifted.m[r][c] = -shifted.m[r][c];
        EXPECT_LT(geometry::angle_between_lines(power_iteration(shifted), a.linked.axes[0]), 1e-6) << seed;
    }
}

// One fault: its moment tensor's values are -1/2, 0, 1/2 along P, B, T,
// and its P and T distributions are the axes themselves.
TEST(Bingham, OneFaultGivesItsOwnAxes)
{
    const HangingWallSlip fault{geometry::unit({0.866, 0.0, 0.5}), geometry::unit({0.5, 0.0, -0.866})};
    const PtAxes axes = pt_axes(fault);
    const Averages a = averages(fault_tensors(std::vector<HangingWallSlip>{fault}));
    const double values[3] = {-0.5, 0.0, 0.5};
    const Vector expected[3] = {axes.p, axes.b, axes.t};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(a.linked.values[k], values[k], 1e-6);
        EXPECT_LT(geometry::angle_between_lines(a.linked.axes[k], expected[k]), 1e-4);
    }
    EXPECT_NEAR(a.p.values[0], 1.0, 1e-12);
    EXPECT_LT(geometry::angle_between_lines(a.p.axes[0], axes.p), 1e-6);
    EXPECT_NEAR(a.t.values[0], 1.0, 1e-12);
    EXPECT_LT(geometry::angle_between_lines(a.t.axes[0], axes.t), 1e-6);
}

// Draw counts weight the faults as copies would.
TEST(Bingham, CountsWeightLikeCopies)
{
    const std::vector<HangingWallSlip> faults = random_faults(5, 9);
    const std::vector<std::int16_t> counts = {2, 0, 1, 3, 0};
    std::vector<HangingWallSlip> copies;
    for (std::size_t j = 0; j < faults.size(); ++j)
        for (int c = 0; c < counts[j]; ++c)
            copies.push_back(faults[j]);
    const Averages weighted = averages(fault_tensors(faults), counts.data());
    const Averages copied = averages(fault_tensors(copies));
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(weighted.linked.values[k], copied.linked.values[k], 1e-12);
        EXPECT_LT(geometry::angle_between_lines(weighted.linked.axes[k], copied.linked.axes[k]), 1e-6);
        EXPECT_NEAR(weighted.p.values[k], copied.p.values[k], 1e-12);
        EXPECT_NEAR(weighted.t.values[k], copied.t.values[k], 1e-12);
    }
}

// Resamples summed in one pass are each the same as summed alone.
TEST(Bingham, ResamplesInOnePassAsAlone)
{
    const std::vector<FaultTensors> faults = fault_tensors(random_faults(23, 4));
    std::mt19937_64 random(8);
    std::vector<std::int16_t> counts(max_pass * faults.size());
    for (std::int16_t& c : counts)
        c = std::int16_t(random() % 3);
    for (std::size_t resamples : {std::size_t(1), std::size_t(5), max_pass}) {
        Averages pass[max_pass];
        resampled_averages(faults, counts.data(), resamples, pass);
        for (std::size_t r = 0; r < resamples; ++r) {
            const Averages alone = averages(faults, counts.data() + r * faults.size());
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(pass[r].linked.values[k], alone.linked.values[k]);
                EXPECT_EQ(pass[r].p.axes[k].x, alone.p.axes[k].x);
                EXPECT_EQ(pass[r].t.axes[k].z, alone.t.axes[k].z);
            }
        }
    }
}

} // namespace
} // namespace tarsel::kinematics
