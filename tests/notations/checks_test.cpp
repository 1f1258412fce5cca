// The checks of read data: small files that show each check.
#include "common/error.h"
#include "notations/checks.h"
#include "notations/notations.h"
#include "notations/rake.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

using namespace tarsel::notations;
using tarsel::Error;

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

} // namespace
