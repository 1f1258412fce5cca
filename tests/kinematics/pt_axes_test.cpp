#include "kinematics/pt_axes.h"

#include "common/geometry.h"
#include "fault_data.h"

#include <gtest/gtest.h>

#include <string>

namespace tarsel::kinematics {
namespace {

using geometry::TrendPlunge;

// One datum read and prepared as the inversion reads it.
FaultSlipDatum datum_of(const std::string& line)
{
    FaultSlipData data = read_fault_slip_text(line + "\n");
    prepare_fault_slip_data(data);
    return data.at(0);
}

void expect_axis(geometry::Vector got, TrendPlunge want, const std::string& what)
{
    EXPECT_LE(got.z, 0.0) << what << ": not at its lower end";
    EXPECT_NEAR(geometry::length(got), 1.0, 1e-12) << what;
    EXPECT_LT(geometry::angle_between_lines(got, geometry::unit_vector(want)), 1e-3)
        << what << ": " << geometry::axis_of(got).trend << "/" << geometry::axis_of(got).plunge;
}

// Worked by hand: with n the normal into the hanging wall and u its slip,
// P along n - u, T along n + u, B along n x u.
TEST(PtAxes, HandWorkedFaultsOfEverySense)
{
    struct Case {
        const char* line;
        TrendPlunge p, t, b;
    };
    const Case cases[] = {
        // A normal fault dipping 60 east: n (0.866, 0, 0.5), u (0.5, 0, -0.866).
        {"90 60 90 60 N", {270, 75}, {90, 15}, {0, 0}},
        // A thrust dipping 30 east, the hanging wall moving up to the west.
        {"90 30 90 30 R", {270, 15}, {90, 75}, {0, 0}},
        // A vertical fault striking north, the east block moving south.
        {"90 90 0 0 D", {45, 0}, {135, 0}, {0, 90}},
        // The same plane, the east block moving north.
        {"90 90 0 0 S", {135, 0}, {45, 0}, {0, 90}},
        // Sinistral slip on a plane dipping 60 east: n (0.866, 0, 0.5), u
        // (0, 1, 0); P along (-0.866, 1, -0.5) / sqrt 2 at its lower end.
        {"90 60 0 0 S", {319.1066054747733, 20.704811054635428}, {220.8933945252267, 20.704811054635428}, {90, 60}},
    };
    for (const Case& c : cases) {
        const PtAxes axes = pt_axes(hanging_wall_slip(datum_of(c.line)));
        expect_axis(axes.p, c.p, std::string(c.line) + " P");
        expect_axis(axes.t, c.t, std::string(c.line) + " T");
        expect_axis(axes.b, c.b, std::string(c.line) + " B");
    }
}

// The normal into the hanging wall is the reader's downward pole reversed:
// it points up, and the slip lies in the plane.
TEST(PtAxes, NormalPointsIntoTheHangingWall)
{
    for (const char* line : {"137 61 117 59.5 N", "90 30 90 30 R", "10 45 100 0 D"}) {
        const HangingWallSlip f = hanging_wall_slip(datum_of(line));
        EXPECT_GT(f.normal.z, 0.0) << line;
        EXPECT_NEAR(geometry::dot(f.normal, f.slip), 0.0, 1e-3) << line;
    }
}

} // namespace
} // namespace tarsel::kinematics
