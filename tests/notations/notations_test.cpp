// The notation readers against hand computations, the inversion's own sense
// rule (prepare_fault_slip_data) and small files that show each check.
#include "common/error.h"
#include "fault_data.h"
#include "notations/notations.h"
#include "notations/rake.h"
#include "notations/strike_quadrant_pitch.h"
#include "notations/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tarsel::notations;
using tarsel::Error;

constexpr double rad = std::numbers::pi / 180.0;

struct Vec {
    double x, y, z; // east, north, up
};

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

// The slip vector the inversion takes from a datum: the data file's reader's
// own rule for the sense letter.
Vec inversion_slip(const Datum& d)
{
    tarsel::FaultSlipData data(1);
    data[0].dip_direction = float(d.dip_direction);
    data[0].dip = float(d.dip);
    data[0].slip_azimuth = float(d.slip_azimuth);
    data[0].slip_plunge = float(d.slip_plunge);
    data[0].sense = d.sense;
    tarsel::prepare_fault_slip_data(data);
    return {data[0].slip.x, data[0].slip.y, data[0].slip.z};
}

Vec inversion_normal(const Datum& d)
{
    tarsel::FaultSlipData data(1);
    data[0].dip_direction = float(d.dip_direction);
    data[0].dip = float(d.dip);
    tarsel::prepare_fault_slip_data(data);
    return {data[0].normal.x, data[0].normal.y, data[0].normal.z};
}

double distance(Vec a, Vec b)
{
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

double azimuth_difference(double a, double b)
{
    return std::fabs(std::remainder(a - b, 360.0));
}

Datum only(const std::string& text, Notation n, double declination = 0.0)
{
    const std::vector<Datum> data = read_notation_text(text, n, declination);
    EXPECT_EQ(data.size(), 1u) << text;
    return data.empty() ? Datum{} : data[0];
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

TEST(Words, SensesAndCompassLetters)
{
    const std::pair<const char*, char> senses[] = {
        {"N", 'N'},       {"n", 'N'}, {"Normal", 'N'},  {"R", 'R'}, {"reverse", 'R'},   {"THRUST", 'R'},
        {"inverse", 'R'}, {"D", 'D'}, {"Dextral", 'D'}, {"s", 'S'}, {"SINISTRAL", 'S'},
    };
    for (const auto& [word, letter] : senses)
        EXPECT_EQ(sense_letter(word), letter) << word;
    for (const char* word : {"", "T", "normally", "left", "NR"})
        EXPECT_FALSE(sense_letter(word)) << word;

    const std::pair<const char*, double> bearings[] = {{"N30E", 30},  {"n30w", 330}, {"S45W", 225},
                                                       {"S45E", 135}, {"N0E", 0},    {"S90W", 270}};
    for (const auto& [text, azimuth] : bearings)
        EXPECT_EQ(quadrant_bearing(text), azimuth) << text;
    for (const char* text : {"30", "N30", "E30N", "N+30E", "NE"})
        EXPECT_FALSE(quadrant_bearing(text)) << text;
    EXPECT_THROW(quadrant_bearing("N95E"), Error);
    EXPECT_EQ(compass_azimuth("sw"), 225.0);
    EXPECT_FALSE(compass_azimuth("NNE"));
}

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

TEST(Csv, HeadersSeparatorsAndDecimalCommas)
{
    const Datum expected = only("137 61 117 59.5 N", Notation::dipdir);
    for (const char* text :
         {"dip_direction,dip,trend,plunge,sense\n137,61,117,59.5,N\n",
          "\xEF\xBB\xBF\"Dip Direction\";DIP;Slip_Azimuth;slip-plunge;Sense\r\n137;61;117;59,5;normal\r\n",
          "site,dd,dip,lineation_trend,slip_plunge,sense\nA 1,137,61,117,59.5,n\n",
          "strike;dip;trend;plunge;sense\n47;61;117;59,5;N\n"}) {
        SCOPED_TRACE(text);
        const Datum d = only(text, Notation::csv);
        EXPECT_NEAR(d.dip_direction, expected.dip_direction, 1e-9);
        EXPECT_EQ(d.dip, expected.dip);
        EXPECT_EQ(d.slip_azimuth, expected.slip_azimuth);
        EXPECT_EQ(d.slip_plunge, expected.slip_plunge);
        EXPECT_EQ(d.sense, 'N');
        EXPECT_EQ(d.line, 2);
    }
    EXPECT_EQ(only("site,dd,dip,trend,plunge,sense\nA 1,137,61,117,59.5,n\n", Notation::csv).remark, "A 1");
    const Datum r = only("Strike,Dip,Rake\n47,61,-95\n", Notation::csv);
    const Datum a = datum_of_rake(47, 61, -95);
    EXPECT_EQ(r.slip_azimuth, a.slip_azimuth);
    EXPECT_EQ(r.slip_plunge, a.slip_plunge);
    EXPECT_EQ(only("dd;dip;rake\n137;61;-95,0\n", Notation::csv).slip_azimuth, a.slip_azimuth);
}

// Each file that cannot be read names its line and says why in one sentence.
TEST(Errors, LineAndReason)
{
    struct Case {
        Notation notation;
        const char* text;
        std::int64_t line;
        const char* says;
    };
    const Case cases[] = {
        {Notation::dipdir, "137 61 117 59.5 N\n\n# note\n137 95 117 59.5 N\n", 4, "the dip 95 is outside 0 to 90"},
        {Notation::dipdir, "400 61 117 59.5 N\n", 1, "the dip direction 400 is outside -360 to 360"},
        {Notation::dipdir, "137 61 117 59.5 X\n", 1, "the sense \"X\" is none of"},
        {Notation::dipdir, "137 61 117 59.5\n", 1, "the line holds 4 values"},
        {Notation::rhr_rake, "47 61 -95\n47 61 181\n", 2, "the rake 181 is outside -180 to 180"},
        {Notation::rhr_rake, "47 61 -95\n47 x 1\n", 2, "the dip \"x\" is no number"},
        {Notation::dipdir_rake, "137 -1 10\n", 1, "the dip -1 is outside 0 to 90"},
        {Notation::strike_quadrant_pitch, "047 61S 95E N\n", 1, "the pitch 95 is outside 0 to 90"},
        {Notation::strike_quadrant_pitch, "047 61 80E N\n", 1, "the dip \"61\" has no letter"},
        {Notation::strike_quadrant_pitch, "000 61N 80E N\n", 1, "the dip side N does not tell"},
        {Notation::strike_quadrant_pitch, "090 61N 80N N\n", 1, "the pitch end N names neither end"},
        {Notation::strike_quadrant_pitch, "N100E 61S 80E N\n", 1, "the quadrant bearing N100E"},
        {Notation::strike_quadrant_pitch, "047 61X 80E N\n", 1, "the dip side letter \"X\""},
        {Notation::csv, "dip,dd,weird,trend\n", 1, "the column \"weird\" is none Tarsel reads; it reads dip_direction"},
        {Notation::csv, "dip,dd,trend,plunge\n", 1, "the header must name the plane"},
        {Notation::csv, "strike,dd,dip,rake\n", 1, "the header must name the plane"},
        {Notation::csv, "dd,dip,rake\n1,2,3\n1,2\n", 3, "the row holds 2 fields; the header names 3"},
        {Notation::csv, "# nothing\n", 0, "the file has no header row"},
        // A lone CR ends a line and is counted as one.
        {Notation::dipdir, "137 61 117 59.5 N\r\r# note\r137 95 117 59.5 N\r", 4, "the dip 95 is outside 0 to 90"},
        {Notation::csv, "dd,dip,rake\r\n1,2,3\r1,2\n", 3, "the row holds 2 fields; the header names 3"},
        {Notation::strike_quadrant_pitch, "047 61S 80E N\r\n\r047 61S 95E N", 3, "the pitch 95 is outside 0 to 90"},
        // Bytes a terminal acts on are shown escaped.
        {Notation::csv, "dd,\x1b[31mdip\n", 1, "the column \"\\x1b[31mdip\" is none Tarsel reads"},
        {Notation::strike_quadrant_pitch, "047 61S 80E \x1b]0;title\x07\n", 1,
         "the sense \"\\x1b]0;title\\x07\" is none of"},
        {Notation::strike_quadrant_pitch,
         "047 61S 80\x7f"
         "E N\n",
         1, "the pitch \"80\\x7f\" is no number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            read_notation_text(c.text, c.notation);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(e.routine, "read_notation");
            EXPECT_EQ(e.line.value_or(0), c.line);
            EXPECT_EQ(e.message.rfind(c.says, 0), 0u) << e.message;
            EXPECT_TRUE(std::none_of(e.message.begin(), e.message.end(), [](char b) {
                return (b >= 0 && b < 0x20) || b == 0x7f;
            })) << e.message;
        }
    }
}

// A value that is no number the readers hold (too large for a float, nan,
// inf) is named by its field in each notation, read from memory or a file.
TEST(Errors, ValuesThatAreNoNumberNameTheirField)
{
    struct Case {
        Notation notation;
        const char* line; // @ where the value goes
        const char* field;
    };
    const Case cases[] = {
        {Notation::dipdir, "@ 61 117 59.5 N", "dip direction"},
        {Notation::dipdir, "137 @ 117 59.5 N", "dip"},
        {Notation::dipdir, "137 61 @ 59.5 N", "slip azimuth"},
        {Notation::dipdir, "137 61 117 @ N", "slip plunge"},
        {Notation::rhr_rake, "@ 61 -80", "strike"},
        {Notation::rhr_rake, "47 @ -80", "dip"},
        {Notation::rhr_rake, "47 61 @", "rake"},
        {Notation::dipdir_rake, "@ 61 -80", "dip direction"},
        {Notation::dipdir_rake, "137 @ -80", "dip"},
        {Notation::dipdir_rake, "137 61 @", "rake"},
        {Notation::strike_quadrant_pitch, "@ 61S 80E N", "strike"},
        {Notation::strike_quadrant_pitch, "047 @S 80E N", "dip"},
        {Notation::strike_quadrant_pitch, "047 @ S 80E N", "dip"},
        {Notation::strike_quadrant_pitch, "047 61S @E N", "pitch"},
        {Notation::strike_quadrant_pitch, "047 61S @ E N", "pitch"},
        {Notation::csv, "dd,dip,trend,plunge,sense\n@,61,117,59.5,N", "dip direction"},
        {Notation::csv, "dd,dip,trend,plunge,sense\n137,@,117,59.5,N", "dip"},
        {Notation::csv, "dd,dip,trend,plunge,sense\n137,61,@,59.5,N", "slip azimuth"},
        {Notation::csv, "dd,dip,trend,plunge,sense\n137,61,117,@,N", "slip plunge"},
        {Notation::csv, "strike;dip;rake\n@;61;-80", "strike"},
        {Notation::csv, "strike;dip;rake\n47;@;-80", "dip"},
        {Notation::csv, "strike;dip;rake\n47;61;@", "rake"},
    };
    const std::string path = testing::TempDir() + "tarsel_no_number.txt";
    for (const Case& c : cases) {
        for (const std::string value : {"1e308", "-1e39", "nan", "inf", "-inf", "NaN"}) {
            std::string text = c.line;
            text.replace(text.find('@'), 1, value);
            SCOPED_TRACE(text);
            std::ofstream(path, std::ios::binary) << text << "\n";
            for (const bool from_file : {false, true}) {
                try {
                    if (from_file)
                        read_notation_file(path, c.notation);
                    else
                        read_notation_text(text, c.notation);
                    ADD_FAILURE() << "read";
                } catch (const Error& e) {
                    const bool number_form = std::isdigit(static_cast<unsigned char>(value.back())) != 0;
                    EXPECT_EQ(e.routine, "read_notation");
                    EXPECT_EQ(e.line.value_or(0), c.notation == Notation::csv ? 2 : 1);
                    EXPECT_EQ(e.message.rfind(std::string("the ") + c.field + " \"" + value, 0), 0u) << e.message;
                    const std::string end =
                        number_form ? "is not a number Tarsel can hold (larger than 3.4e38 in size)" : "is no number";
                    EXPECT_EQ(e.message.substr(e.message.size() - std::min(e.message.size(), end.size())), end)
                        << e.message;
                }
            }
        }
    }
    std::remove(path.c_str());
}

// A file's own faults: a line too long for any datum names its line; a
// file that cannot be opened is named in the sentence.
TEST(Errors, FilesThatCannotBeRead)
{
    const std::string path = testing::TempDir() + "tarsel_long_line.txt";
    std::ofstream(path) << "47 61 -80\n" << std::string(70000, '1') << "\n";
    try {
        read_notation_file(path, Notation::rhr_rake);
        ADD_FAILURE() << "read";
    } catch (const Error& e) {
        EXPECT_EQ(e.routine, "read_notation");
        EXPECT_EQ(e.line.value_or(0), 2);
        EXPECT_EQ(e.message, "the line is longer than 65536 characters");
    }
    std::remove(path.c_str());
    try {
        read_notation_file(path, Notation::csv);
        ADD_FAILURE() << "read";
    } catch (const Error& e) {
        EXPECT_EQ(e.routine, "read_notation");
        EXPECT_FALSE(e.line);
        EXPECT_EQ(e.message.rfind("File " + path + " could not be opened", 0), 0u) << e.message;
    }
}

// One small file per check: each warning on its own line, with its angle.
TEST(Checks, WarningsNameTheLineAndAngle)
{
    const std::vector<Datum> data = read_notation_text("90 45 90 45 N\n"  // on the dip line: fine
                                                       "90 45 90 25 N\n"  // 20 degrees under the plane
                                                       "90 45 90 45 D\n"  // strike-slip sense on the dip line
                                                       "90 45 0 0 R\n"    // dip-slip sense along the strike
                                                       "90 45 10 4.9 S\n" // sinistral near the strike: fine
                                                       "0 0 30 0 D\n",    // a horizontal plane has no strike
                                                       Notation::dipdir);
    const std::vector<Warning> w = check_data(data);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].line, 2);
    EXPECT_EQ(w[0].text, "the lineation lies 20.0 degrees off its plane (the misfit is measured to it as written)");
    EXPECT_EQ(w[1].line, 3);
    EXPECT_EQ(w[1].text, "a dextral sense on a lineation 0.0 degrees from the dip line decides nothing reliable");
    EXPECT_EQ(w[2].line, 4);
    EXPECT_EQ(w[2].text, "a reverse sense on a lineation 0.0 degrees from the strike decides nothing reliable");

    // Just inside and outside the limits of 10 degrees.
    EXPECT_EQ(check_data(read_notation_text("90 45 90 34.9 N\n", Notation::dipdir)).size(), 1u);
    EXPECT_EQ(check_data(read_notation_text("90 45 90 35.1 N\n", Notation::dipdir)).size(), 0u);
    EXPECT_EQ(check_data({datum_of_rake(0, 60, -9.9)}).size(), 0u); // sinistral-normal: S
    EXPECT_EQ(check_data({datum_of_rake(0, 60, 81)}).size(), 0u);   // R
    Datum n = datum_of_rake(0, 60, -9.9);
    n.sense = 'N';
    EXPECT_EQ(check_data({n}).size(), 1u);
    Datum s = datum_of_rake(0, 60, 81);
    s.sense = 'S';
    EXPECT_EQ(check_data({s}).size(), 1u);

    Datum steep = data[0];
    steep.dip = 90.5;
    steep.line = 7;
    try {
        check_data({steep});
        ADD_FAILURE() << "checked";
    } catch (const Error& e) {
        EXPECT_EQ(e.line.value_or(0), 7);
        EXPECT_EQ(e.message, "the dip 90.5 is outside 0 to 90");
    }
}

// Strikes written where dip directions belong turn the planes by 90
// degrees: the lineations leave them, and most lines are warned of.
TEST(Checks, StrikesReadAsDipDirections)
{
    std::vector<Datum> data = read_notation_file(TARSEL_EXAMPLE_DATA, Notation::dipdir);
    EXPECT_TRUE(check_data(data).empty());
    for (Datum& d : data)
        d.dip_direction -= 90.0;
    std::set<std::int64_t> lines;
    for (const Warning& w : check_data(data))
        lines.insert(w.line);
    EXPECT_GE(lines.size(), 30u);
}

// Written in the data file's notation and read again: the same planes and
// slip vectors within the written precision (4 decimals), the remarks kept.
TEST(Conversion, ReadingBothGivesTheSameFaults)
{
    const std::string text = "47 61 -95 first\n"
                             "100 33.3 170 \n"
                             "200 80 45.25 third, with a comma\n"
                             "359.99999 10 -180\n";
    const std::vector<Datum> read = read_notation_text(text, Notation::rhr_rake);
    const std::string written = fdt_text(read);
    const std::vector<Datum> again = read_notation_text(written, Notation::dipdir);
    ASSERT_EQ(again.size(), read.size());
    for (std::size_t k = 0; k < read.size(); ++k) {
        SCOPED_TRACE(written);
        EXPECT_LT(distance(inversion_normal(again[k]), inversion_normal(read[k])), 1e-5);
        EXPECT_LT(distance(inversion_slip(again[k]), inversion_slip(read[k])), 1e-5);
        EXPECT_EQ(again[k].remark, read[k].remark);
    }
    EXPECT_EQ(read[0].remark, "first");
    EXPECT_EQ(read[2].remark, "third, with a comma");
    // A kept CSV column reads back as the same remark, separators and all.
    const std::vector<Datum> csv = read_notation_text("site;dd;dip;rake\n, pit 3 ;137;61;-80\n", Notation::csv);
    ASSERT_EQ(csv.size(), 1u);
    EXPECT_EQ(read_notation_text(fdt_text(csv), Notation::dipdir).at(0).remark, csv[0].remark);
    EXPECT_EQ(written.rfind("137 61 ", 0), 0u) << written;
    EXPECT_NE(written.find(" N first\n"), std::string::npos) << written;
}

} // namespace
