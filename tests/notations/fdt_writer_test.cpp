// The writer of the data file's notation: what it writes reads back.
#include "notations/fdt_writer.h"
#include "notations/notations.h"
#include "notations_testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tarsel::notations;
using namespace tarsel::notations::testing;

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
