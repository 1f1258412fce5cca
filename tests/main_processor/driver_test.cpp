#include "driver.h"

#include <gtest/gtest.h>

namespace tarsel {
namespace {

// The name proposed for the results is never the data file's own.
TEST(ProposedResultName, ExtensionReplacedByCdm)
{
    EXPECT_EQ(proposed_result_name("/d/field.fdt"), "/d/field.cdm");
    EXPECT_EQ(proposed_result_name("/d/field"), "/d/field.cdm");
    EXPECT_EQ(proposed_result_name("/d/run.2/field.txt"), "/d/run.2/field.cdm");
    EXPECT_EQ(proposed_result_name("/d/run.2/field"), "/d/run.2/field.cdm");
    EXPECT_EQ(proposed_result_name("/d/old.cdm"), "/d/old_result.cdm");
    EXPECT_EQ(proposed_result_name("/d/OLD.CDM"), "/d/OLD_result.cdm");
}

} // namespace
} // namespace tarsel
