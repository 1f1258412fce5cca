// strike-quadrant-pitch against hand computations and the classic table of
// Tymbaki.
#include "notations/checks.h"
#include "notations/notations.h"
#include "notations_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace tarsel::notations;
using namespace tarsel::notations::testing;

// The first fault of Tymbaki (strike 47, dip 61 S, pitch 80 from the E end)
// in every way the tables write it; the lineation by hand: its horizontal
// part cos 80 along the strike and sin 80 cos 61 down the dip.
TEST(StrikeQuadrantPitch, FormsOfOneFault)
{
    const double from_dip = std::atan(std::cos(80 * rad) / (std::sin(80 * rad) * std::cos(61 * rad))) / rad;
    const double plunge = std::asin(std::sin(80 * rad) * std::sin(61 * rad)) / rad;
    for (const char* line : {"047 61S 80E N", "N47E 61 S 80 E normal", "227 61 s 80 e n", "47,61S,80E,N",
                             "47 61 SE 80 NE N", "S47W 61S 80E Normal"}) {
        SCOPED_TRACE(line);
        const Datum d = only(line, Notation::strike_quadrant_pitch);
        EXPECT_NEAR(d.dip_direction, 137.0, 1e-9);
        EXPECT_EQ(d.dip, 61.0);
        EXPECT_NEAR(d.slip_azimuth, 137.0 - from_dip, 1e-9);
        EXPECT_NEAR(d.slip_plunge, plunge, 1e-9);
        EXPECT_EQ(d.sense, 'N');
    }
    // From the other end of the strike the lineation lies on the other side
    // of the dip line.
    EXPECT_NEAR(only("047 61S 80W N", Notation::strike_quadrant_pitch).slip_azimuth, 137.0 + from_dip, 1e-9);
    // A pitch without a letter is the lineation's azimuth, here pointing up
    // the dip: the line's lower end is the other one.
    const Datum a = only("036 50N 132 N remark", Notation::strike_quadrant_pitch);
    EXPECT_NEAR(a.dip_direction, 306.0, 1e-9);
    EXPECT_NEAR(a.slip_azimuth, 312.0, 1e-9);
    EXPECT_NEAR(a.slip_plunge, std::atan(std::tan(50 * rad) * std::cos(6 * rad)) / rad, 1e-9);
    EXPECT_EQ(a.remark, "remark");
    // Every such lineation lies in its plane.
    EXPECT_TRUE(check_data({a}).empty());
}

// The classic table of Tymbaki gives the data file's values (which were
// converted from it, to 0.1 degree).
TEST(StrikeQuadrantPitch, ClassicTableGivesTheDataFile)
{
    const std::vector<Datum> table =
        read_notation_file(TARSEL_NOTATIONS_DATA "/TYM_strike_quadrant_pitch.txt", Notation::strike_quadrant_pitch);
    const std::vector<Datum> file = read_notation_file(TARSEL_EXAMPLE_DATA, Notation::dipdir);
    ASSERT_EQ(table.size(), 38u);
    ASSERT_EQ(file.size(), 38u);
    for (std::size_t k = 0; k < file.size(); ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(table[k].line, std::int64_t(k + 4));
        EXPECT_LT(azimuth_difference(table[k].dip_direction, file[k].dip_direction), 1e-9);
        EXPECT_EQ(table[k].dip, file[k].dip);
        EXPECT_LT(azimuth_difference(table[k].slip_azimuth, file[k].slip_azimuth), 0.3);
        EXPECT_NEAR(table[k].slip_plunge, file[k].slip_plunge, 0.3);
        EXPECT_EQ(table[k].sense, file[k].sense);
    }
}

} // namespace
