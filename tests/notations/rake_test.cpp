// The rake notations against Aki and Richards' slip vector and the
// inversion's own sense rule (prepare_fault_slip_data).
#include "notations/notations.h"
#include "notations/rake.h"
#include "notations_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace tarsel::notations;
using namespace tarsel::notations::testing;

// The hanging wall's slip vector by Aki and Richards, in (north, east, down)
// as they write it, returned in (east, north, up).
Vec aki_richards_slip(double strike, double dip, double rake)
{
    const double f = strike * rad, d = dip * rad, l = rake * rad;
    const double north = std::cos(l) * std::cos(f) + std::sin(l) * std::cos(d) * std::sin(f);
    const double east = std::cos(l) * std::sin(f) - std::sin(l) * std::cos(d) * std::cos(f);
    const double down = -std::sin(l) * std::sin(d);
    return {east, north, -down};
}

// Over a grid of planes and rakes, the converted datum gives the inversion
// the Aki-Richards slip vector, and its plane the right-hand rule's.
TEST(Rake, RoundTripsThroughTheInversionsSenseRule)
{
    for (double strike = 0.0; strike < 360.0; strike += 35.0)
        for (double dip : {0.0, 5.0, 30.0, 60.0, 89.0, 90.0})
            for (double rake = -180.0; rake <= 180.0; rake += 15.0) {
                SCOPED_TRACE(std::to_string(strike) + " " + std::to_string(dip) + " " + std::to_string(rake));
                const Datum d = datum_of_rake(strike, dip, rake);
                EXPECT_LT(distance(inversion_slip(d), aki_richards_slip(strike, dip, rake)), 1e-4);
                EXPECT_NEAR(azimuth_difference(d.dip_direction, strike + 90.0), 0.0, 1e-9);
                EXPECT_GE(d.slip_plunge, 0.0);
            }
}

// Known faults, by hand: the lineation at its lower end and the sense by the
// larger part of the slip.
TEST(Rake, HandComputedFaults)
{
    struct Case {
        double strike, dip, rake;
        double trend, plunge;
        char sense;
    };
    const Case cases[] = {
        {0, 45, -90, 90, 45, 'N'},   // normal, dipping east: the hanging wall down the dip
        {0, 45, 90, 90, 45, 'R'},    // reverse: up the same line
        {0, 90, 0, 0, 0, 'S'},       // sinistral: the east block moves north
        {0, 90, 180, 180, 0, 'D'},   // dextral: the east block moves south
        {90, 30, -180, 270, 0, 'D'}, // dipping south, hanging wall west: dextral
        // Rake 30 on a 60 degree plane striking north: cos 30 > sin 30, so
        // strike-slip; the line rises north at asin(sin 30 sin 60).
        {0, 60, 30, 180.0 - std::atan(0.5 * std::cos(60 * rad) / std::cos(30 * rad)) / rad,
         std::asin(0.5 * std::sin(60 * rad)) / rad, 'S'},
        {0, 60, -60, 90.0 - std::atan(0.5 / (std::cos(60 * rad) * std::sin(60 * rad))) / rad,
         std::asin(std::sin(60 * rad) * std::sin(60 * rad)) / rad, 'N'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.strike) + " " + std::to_string(c.dip) + " " + std::to_string(c.rake));
        const Datum d = datum_of_rake(c.strike, c.dip, c.rake);
        EXPECT_NEAR(azimuth_difference(d.slip_azimuth, c.trend), 0.0, 1e-9);
        EXPECT_NEAR(d.slip_plunge, c.plunge, 1e-9);
        EXPECT_EQ(d.sense, c.sense);
    }
}

// dipdir-rake is rhr-rake with the strike 90 degrees before the dip
// direction; the declination turns the plane and the lineation alike.
TEST(Rake, DipDirectionAndDeclination)
{
    const Datum a = only("137 61 -95 site 1", Notation::dipdir_rake);
    const Datum b = only("47,61,-95", Notation::rhr_rake);
    EXPECT_DOUBLE_EQ(a.dip_direction, 137.0);
    EXPECT_DOUBLE_EQ(a.slip_azimuth, b.slip_azimuth);
    EXPECT_DOUBLE_EQ(a.slip_plunge, b.slip_plunge);
    EXPECT_EQ(a.remark, "site 1");
    const Datum t = only("40 61 -95", Notation::rhr_rake, 7.0);
    EXPECT_NEAR(t.dip_direction, 137.0, 1e-12);
    EXPECT_NEAR(t.slip_azimuth, b.slip_azimuth, 1e-9);
    EXPECT_NEAR(t.slip_plunge, b.slip_plunge, 1e-9);
    const Datum w = only("5 10 350 8 D", Notation::dipdir, -10.0);
    EXPECT_DOUBLE_EQ(w.dip_direction, 355.0);
    EXPECT_DOUBLE_EQ(w.slip_azimuth, 340.0);
    EXPECT_DOUBLE_EQ(w.slip_plunge, 8.0);
}

} // namespace
