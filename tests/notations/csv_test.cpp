// CSV files: the headers, separators and decimal commas they are written
// with.
#include "notations/notations.h"
#include "notations/rake.h"
#include "notations_testing.h"

#include <gtest/gtest.h>

namespace {

using namespace tarsel::notations;
using namespace tarsel::notations::testing;

TEST(Csv, HeadersSeparatorsAndDecimalCommas)
{
    // The same fault in the plain notation is the reference: each table below has to give it,
    // whatever its header names, separator or line ends.
    const Datum expected = only("137 61 117 59.5 N", Notation::dipdir);
    for (const char* text :
         {"dip_direction,dip,trend,plunge,sense\n137,61,117,59.5,N\n",
          "\xEF\xBB\xBF\"Dip Direction\";DIP;Slip_Azimuth;slip-plunge;Sense\r\n137;61;117;59,5;normal\r\n",
          "site,dd,dip,lineation_trend,slip_plunge,sense\nA 1,137,61,117,59.5,n\n",
          "strike;dip;trend;plunge;sense\n47;61;117;59,5;N\n"}) {
        SCOPED_TRACE(text);
        const Datum d = only(text, Notation::csv);
        // The strike table reaches 137 as 47 + 90, so this field has a tolerance while the other
        // values must match exactly.
        EXPECT_NEAR(d.dip_direction, expected.dip_direction, 1e-9);
        EXPECT_EQ(d.dip, expected.dip);
        EXPECT_EQ(d.slip_azimuth, expected.slip_azimuth);
        EXPECT_EQ(d.slip_plunge, expected.slip_plunge);
        EXPECT_EQ(d.sense, 'N');
        EXPECT_EQ(d.line, 2);
    }
    const Datum sited = only("id,site,dd,dip,trend,plunge,sense\n7,A 1,137,61,117,59.5,n\n", Notation::csv);
    // The id and site columns are no part of the fault: both go into the remark, joined by a
    // blank, and site also fills its own field.
    EXPECT_EQ(sited.remark, "7 A 1");
    EXPECT_EQ(sited.site, "A 1");
    EXPECT_EQ(only("id,dd,dip,trend,plunge,sense\n7,137,61,117,59.5,n\n", Notation::csv).site, "");
    const Datum r = only("Strike,Dip,Rake\n47,61,-95\n", Notation::csv);
    const Datum a = datum_of_rake(47, 61, -95);
    EXPECT_EQ(r.slip_azimuth, a.slip_azimuth);
    EXPECT_EQ(r.slip_plunge, a.slip_plunge);
    EXPECT_EQ(only("dd;dip;rake\n137;61;-95,0\n", Notation::csv).slip_azimuth, a.slip_azimuth);
}

} // namespace
