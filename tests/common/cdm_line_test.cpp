#include "common/cdm_line.h"

#include <gtest/gtest.h>

#include <string>

namespace tarsel {
namespace {

TEST(CdmLine, FieldWidths)
{
    EXPECT_EQ(format_cdm_line({123, 45, 300, 12, 5, 1234}), "123 45 300 12  5    1234");
    EXPECT_EQ(format_cdm_line({7, 0, 45, 90, 10, 0}), "  7  0  45 90 10       0");
    EXPECT_EQ(format_cdm_line({360, 90, 360, 90, 10, 6553400}), "360 90 360 90 10 6553400");
    // A value too wide for its field fills it with asterisks.
    EXPECT_EQ(format_cdm_line({1000, 0, 0, 0, 0, 123456789}), "***  0   0  0  0********");
    EXPECT_EQ(format_cdm_line({-1, 0, 0, 0, 0, -1234567}), " -1  0   0  0  0-1234567");
}

// The whole line as it stands in the file: its end is CR LF, and nothing is
// written past it.
TEST(CdmLine, WholeLineEndsInCarriageReturnLineFeed)
{
    std::string buffer(cdm_line_size + 2, '#');
    put_cdm_line(buffer.data(), {7, 0, 45, 90, 10, 0});
    EXPECT_EQ(buffer, "  7  0  45 90 10       0\r\n##");
}

} // namespace
} // namespace tarsel
