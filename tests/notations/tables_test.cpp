// Tables as spreadsheets and papers write them, read as they are: columns
// Tarsel does not read, row names, quotes, the classic fields as columns,
// senses as signs, --columns and --sense; a value missing in any notation;
// and the sense of a lineation along the strike.
#include "common/error.h"
#include "fault_data.h"
#include "notations/notations.h"
#include "notations_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace tarsel::notations;
using namespace tarsel::notations::testing;
using tarsel::Error;
using tarsel::ErrorKind;

ReadOptions csv_options()
{
    ReadOptions o;
    o.notation = Notation::csv;
    return o;
}

// Every table form gives the one fault 137/61 with its lineation 117/59.5,
// normal, on its second row.
TEST(Tables, FormsSpreadsheetsAndPapersWrite)
{
    struct Case {
        const char* text;
        std::vector<std::string> columns;
        char sense;
        const char* remark;
        const char* site;
    };
    const Case cases[] = {
        // Row names first (R's write.csv, pandas), quoted, and a column
        // Tarsel does not read.
        {"\"\",\"id\",\"dd\",\"dip\",\"trend\",\"plunge\",\"sense\",\"quality\"\n\"1\",7,137,61,117,59.5,\"N\",A\n",
         {},
         0,
         "7",
         ""},
        {",dd,dip,trend,plunge,sense\n0,137,61,117,59.5,N\n", {}, 0, "", ""},
        // A quoted field with the separator, and a doubled quote, inside.
        {"site,dd,dip,trend,plunge,sense\n\"Agia, \"\"Varvara\"\"\",137,61,117,59.5,N\n",
         {},
         0,
         "Agia, \"Varvara\"",
         "Agia, \"Varvara\""},
        // The sense as a sign: +1 down the lineation as written.
        {"dd,dip,trend,plunge,sense\n137,61,117,59.5,+1\n", {}, 0, "", ""},
        {"dd,dip,trend,plunge,sense\n137,61,117,59.5,1\n", {}, 0, "", ""},
        // The classic table's fields as columns, by every spelling's kind.
        {"strike,dip,dip_side,pitch,pitch_from,sense\n47,61,S,80,E,N\n", {}, 0, "", ""},
        {"Strike,Dip,Dip quadrant,Pitch,Pitch end,Sense\n227,61,SE,80,NE,normal\n", {}, 0, "", ""},
        {"strike,dip,dip_card,pitch,pitch_card,sense\nN47E,61S,,80E,,N\n", {}, 0, "", ""},
        // --columns for a file without a header, or in place of one that
        // says something else; tabs or blanks between the fields.
        {"047\t61S\t80E\n", {"strike", "dip", "pitch"}, 'N', "", ""},
        {"047 61 S 80 E\n", {"strike", "dip", "dip_side", "pitch", "pitch_from"}, 'N', "", ""},
        {"Strike,Dip,Dip_direction,Rake,Direction,sense\n47,61,S,80,E,N\n",
         {"strike", "dip", "dip_side", "pitch", "pitch_from", "sense"},
         0,
         "",
         ""},
        {"fazi,finc,lazi,linc,sense\n137,61,117,59.5,1\n", {"dd", "dip", "trend", "plunge", "sense"}, 0, "", ""},
        {"a,b,c,d,e,f\n137,x,61,117,59.5,N\n", {"dd", "-", "dip", "trend", "plunge", "sense"}, 0, "", ""},
        // --sense for a table without a sense column.
        {"dd,dip,trend,plunge\n137,61,117,59.5\n", {}, 'N', "", ""},
        // A site in a column of another name.
        {"station,dd,dip,trend,plunge,sense\nTYM 3,137,61,117,59.5,N\n", {}, 0, "TYM 3", "TYM 3"},
    };
    const Datum expected = only("137 61 117 59.5 N", Notation::dipdir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ReadOptions o = csv_options();
        o.columns = c.columns;
        o.sense = c.sense;
        if (std::string(c.text).starts_with("station"))
            o.site_column = "Station";
        const DataSet read = read_notation_text(c.text, o);
        ASSERT_EQ(read.data.size(), 1u);
        const Datum& d = read.data[0];
        EXPECT_LT(distance(inversion_slip(d), inversion_slip(expected)), 2e-3);
        EXPECT_LT(distance(inversion_normal(d), inversion_normal(expected)), 1e-6);
        EXPECT_EQ(d.sense, 'N');
        // A file of one line under --columns has no header.
        const std::string text = c.text;
        EXPECT_EQ(d.line, !c.columns.empty() && text.find('\n') + 1 == text.size() ? 1 : 2);
        EXPECT_EQ(d.remark, c.remark);
        EXPECT_EQ(d.site, c.site);
    }
}

// Columns Tarsel does not read are told once, by name; names that could
// be more than one field, or one field twice, are refused.
TEST(Tables, ColumnsNotReadAreToldAmbiguousOnesRefused)
{
    const DataSet read = read_notation_text(
        "site,sense,strike,dip,dip_card,pitch,pitch_card,RUP,ANG\nAVB,N,59,71,N,74,E,20,3\nAVB,N,45,65,W,69,N,10,3\n",
        csv_options());
    ASSERT_EQ(read.data.size(), 2u);
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_EQ(read.warnings[0].line, 1);
    EXPECT_EQ(read.warnings[0].text, "the columns \"RUP\", \"ANG\" are none Tarsel reads and are ignored");

    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"azimuth,dip,trend,plunge,sense\n", "the column \"azimuth\" could hold more than one field"},
        {"dd,dip,Direction,trend,plunge,sense\n", "the column \"Direction\" could hold more than one field"},
        {"dd,dip_direction,dip,trend,plunge,sense\n", "the header names the dip direction twice"},
        {"dd,dip,trend,plunge,sense,rake\n", "the header must name the plane"},
        {"dd,dip,dip_side,pitch,sense\n", "a dip side or a pitch needs the strike column"},
        {"strike,dip,rake,sense\n", "the rake holds the sense"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            read_notation_text(c.text, csv_options());
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(e.line.value_or(0), 1);
            EXPECT_EQ(e.message.rfind(c.says, 0), 0u) << e.message;
        }
    }
    ReadOptions sense = csv_options();
    sense.sense = 'N';
    EXPECT_THROW(read_notation_text("dd,dip,trend,plunge,sense\n137,61,117,59.5,N\n", sense), Error);
}

// A sense written +1 or -1 names the lineation's end the hanging wall
// moved toward: -1 is the other end (R), and neither is warned of as a
// dip slip near the strike, as a letter N is.
TEST(Tables, SignedSensesNameTheLineationsEnd)
{
    const DataSet read = read_notation_text(
        "dd,dip,trend,plunge,sense\n137,61,117,59.5,-1\n137,61,48,2,+1\n137,61,48,2,N\n", csv_options());
    ASSERT_EQ(read.data.size(), 3u);
    EXPECT_EQ(read.data[0].sense, 'R');
    const Datum down = only("137 61 117 59.5 N", Notation::dipdir);
    const Vec up = inversion_slip(read.data[0]), was = inversion_slip(down);
    EXPECT_LT(distance(up, {-was.x, -was.y, -was.z}), 1e-9);
    const std::vector<Warning> warnings = check_data(read.data);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].line, 4);
    EXPECT_NE(warnings[0].text.find("from the strike decides nothing reliable"), std::string::npos);
}

// A value missing, as an empty field or a line or row that ends before it,
// is an error naming its line and the value, in every notation, never a
// shift of the values after it; --skip-incomplete leaves the datum out
// with a warning that says the same.
TEST(Tables, AMissingValueIsNamedNeverShifted)
{
    struct Case {
        Notation notation;
        const char* row; // the second line of the text; the first is whole
        const char* says;
    };
    const Case cases[] = {
        {Notation::dipdir, ",61,117,59.5,N", "the dip direction is missing (an empty field)"},
        {Notation::dipdir, "137,,117,59.5,N", "the dip is missing (an empty field)"},
        {Notation::dipdir, "137,61,,59.5,N", "the slip azimuth is missing (an empty field)"},
        {Notation::dipdir, "137,61,117,,N", "the slip plunge is missing (an empty field)"},
        {Notation::dipdir, "137,61,117,59.5,", "the sense is missing (an empty field)"},
        {Notation::dipdir, "137 61 117 59.5", "the sense is missing: the line holds 4 values"},
        {Notation::rhr_rake, "47,,-80", "the dip is missing (an empty field)"},
        {Notation::rhr_rake, "47,61,", "the rake is missing (an empty field)"},
        {Notation::rhr_rake, "47 61", "the rake is missing: the line holds 2 values"},
        {Notation::dipdir_rake, ",61,-80", "the dip direction is missing (an empty field)"},
        {Notation::dipdir_rake, "137,61, ,", "the rake is missing (an empty field)"},
        {Notation::strike_quadrant_pitch, ",61,S,80,E,N", "the strike is missing (an empty field)"},
        {Notation::strike_quadrant_pitch, "47,,S,80,E,N", "the dip is missing (an empty field)"},
        {Notation::strike_quadrant_pitch, "47,61,,80,E,N", "the dip side is missing (an empty field)"},
        {Notation::strike_quadrant_pitch, "47,61,S,,E,N", "the pitch is missing (an empty field)"},
        {Notation::strike_quadrant_pitch, "47,61,S,80,,N", "the pitch end is missing (an empty field)"},
        // The row that was read as another fault: the pitch's letter taken
        // for the sense, the pitch for a lineation azimuth.
        {Notation::strike_quadrant_pitch, "146,72,W,6,N,", "the sense is missing (an empty field)"},
        {Notation::strike_quadrant_pitch, "146 72W 6N", "the sense is missing: the line holds 3 values"},
        {Notation::csv, ",61,117,59.5,N", "the dip direction is missing (an empty field)"},
        {Notation::csv, "137,61,117,59.5,", "the sense is missing (an empty field)"},
        {Notation::csv, "137,61,117,\"\",N", "the slip plunge is missing (an empty field)"},
        {Notation::csv, "137,61,117", "the slip plunge is missing: the row holds 3 fields; the header names 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const std::string first = c.notation == Notation::dipdir                  ? "137 61 117 59.5 N\n"
                                  : c.notation == Notation::rhr_rake              ? "47 61 -80\n"
                                  : c.notation == Notation::dipdir_rake           ? "137 61 -80\n"
                                  : c.notation == Notation::strike_quadrant_pitch ? "47 61S 80E N\n"
                                                                                  : "dd,dip,trend,plunge,sense\n";
        const std::string last = c.notation == Notation::csv ? "137,61,117,59.5,N\n" : first;
        const std::string text = first + c.row + "\n" + last;
        ReadOptions o;
        o.notation = c.notation;
        try {
            read_notation_text(text, o);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind, ErrorKind::missing_value);
            EXPECT_EQ(e.line.value_or(0), 2);
            EXPECT_EQ(e.message.rfind(c.says, 0), 0u) << e.message;
        }
        o.skip_incomplete = true;
        const DataSet read = read_notation_text(text, o);
        ASSERT_EQ(read.data.size(), c.notation == Notation::csv ? 1u : 2u);
        EXPECT_EQ(read.data.back().line, 3);
        ASSERT_EQ(read.warnings.size(), 1u);
        EXPECT_EQ(read.warnings[0].line, 2);
        EXPECT_EQ(read.warnings[0].text.rfind(c.says, 0), 0u) << read.warnings[0].text;
        EXPECT_NE(read.warnings[0].text.find("; the datum is left out (--skip-incomplete)"), std::string::npos);
    }
    // Other faults stay errors under --skip-incomplete.
    ReadOptions o;
    o.notation = Notation::dipdir;
    o.skip_incomplete = true;
    EXPECT_THROW(read_notation_text("137 95 117 59.5 N\n", o), Error);
}

// The side of the hanging wall's slip from the dip direction as the
// inversion takes it: 1 clockwise, -1 anticlockwise.
double slip_side(const tarsel::FaultSlipDatum& f)
{
    const double a = f.dip_direction * rad;
    return f.slip.x * std::cos(a) - f.slip.y * std::sin(a) > 0.0 ? 1.0 : -1.0;
}

// Lineations along the strike, within 0.01 degree of either end, dextral
// and sinistral: read through a notation, each sense gives its own slip
// (dextral clockwise of the dip direction, sinistral anticlockwise),
// where the data file's float rule cannot tell on some of them and keeps
// the lineation as written.
TEST(Tables, AlongStrikeSensesAreReadRight)
{
    std::vector<Datum> data;
    for (int k = 0; k < 36000; k += 37) {
        const double dip_direction = k / 100.0;
        for (const double end : {90.0, -90.0})
            for (int off = -100; off <= 100; off += 25)
                for (const char sense : {'D', 'S'}) {
                    Datum d;
                    d.dip_direction = dip_direction;
                    d.dip = 70.0;
                    d.slip_azimuth = std::fmod(dip_direction + end + off / 10000.0 + 360.0, 360.0);
                    d.slip_plunge = 0.0;
                    d.sense = sense;
                    data.push_back(d);
                }
    }
    tarsel::FaultSlipData read = fault_slip_data(data);
    int unsure = 0;
    for (tarsel::FaultSlipDatum& f : read) {
        EXPECT_TRUE(f.exact_side);
        unsure += tarsel::along_strike_unsure(f) ? 1 : 0;
    }
    EXPECT_GT(unsure, 0) << "no lineation the float rule cannot tell";
    tarsel::prepare_fault_slip_data(read);
    int wrong = 0;
    for (const tarsel::FaultSlipDatum& f : read)
        wrong += slip_side(f) != (f.sense == 'D' ? 1.0 : -1.0) ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "of " << read.size();
}

// The data file's own reader keeps its rule on such data: the lineation
// as written, so that the dialogue's results stay as they were.
TEST(Tables, TheDataFilesReaderKeepsItsAlongStrikeRule)
{
    tarsel::FaultSlipData unsure;
    for (int k = 0; k < 36000 && unsure.size() < 3; ++k) {
        tarsel::FaultSlipDatum f;
        f.dip_direction = float(k / 100.0);
        f.dip = 70.0f;
        f.slip_azimuth = float(std::fmod(k / 100.0 + 270.0, 360.0));
        f.sense = 'D';
        if (tarsel::along_strike_unsure(f))
            unsure.push_back(f);
    }
    ASSERT_FALSE(unsure.empty());
    tarsel::FaultSlipData kept = unsure;
    tarsel::prepare_fault_slip_data(kept);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const tarsel::DirectionCosines as_written = tarsel::azimuth_plunge_to_vector(
            tarsel::make_angle_pair(float(double(unsure[k].slip_azimuth) * tarsel::DEG), 0.0f));
        EXPECT_EQ(kept[k].slip.x, as_written.x);
        EXPECT_EQ(kept[k].slip.y, as_written.y);
    }
}

} // namespace
