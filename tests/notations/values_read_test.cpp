// Each datum keeps its values as its line wrote them, in its notation's
// fields, so that a report can be joined back to the field notes.
#include "notations/notations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarsel::notations {
namespace {

using Texts = std::vector<std::string>;

// Copies each name into a std::string, so that the comparisons in FieldNames go by text; const
// char* elements would be compared by address.
std::vector<std::string> names_of(ValueFields fields)
{
    std::vector<std::string> names;
    for (const char* name : value_field_names(fields))
        names.emplace_back(name);
    return names;
}

// Each text holds one datum, and the values are compared as text, not as numbers: "047" has to
// keep its leading zero, "-0" its sign and "n" its lower case.
TEST(ValuesRead, EachNotationsFieldsAsWritten)
{
    struct Case {
        Notation notation;
        std::string text;
        // For csv the header's columns decide this, not the notation: dd with trend and plunge
        // gives dipdir, strike with the same two gives strike_lineation, and strike with rake
        // gives rhr_rake.
        ValueFields fields;
        // In the order of the field names, without the quotes of a quoted field and with a decimal
        // comma turned into a point, so "-95,5" is expected as "-95.5".
        Texts values;
        // What follows the last value on a plain line; in a table, the site or id column.
        std::string remark;
    };
    const Case cases[] = {
        {Notation::dipdir,
         "137 61 117 59.5 n site 1\n",
         ValueFields::dipdir,
         {"137", "61", "117", "59.5", "n"},
         "site 1"},
        {Notation::dipdir, "137,61,117,-0,normal\n", ValueFields::dipdir, {"137", "61", "117", "-0", "normal"}, ""},
        {Notation::rhr_rake, "047 61 -95 A-12\n", ValueFields::rhr_rake, {"047", "61", "-95"}, "A-12"},
        {Notation::dipdir_rake, "137 61 85\n", ValueFields::dipdir_rake, {"137", "61", "85"}, ""},
        // The side and the end joined to their numbers wherever they stand.
        {Notation::strike_quadrant_pitch, "047 61S 80E N x\n", ValueFields::strike_quadrant_pitch,
         Texts{"047", "61S", "80E", "N"}, "x"},
        {Notation::strike_quadrant_pitch, "047 61 S 80 E N\n", ValueFields::strike_quadrant_pitch,
         Texts{"047", "61S", "80E", "N"}, ""},
        {Notation::strike_quadrant_pitch, "047 61 S 80E N\n", ValueFields::strike_quadrant_pitch,
         Texts{"047", "61S", "80E", "N"}, ""},
        {Notation::strike_quadrant_pitch, "N43W 80NE 0 W reverse\n", ValueFields::strike_quadrant_pitch,
         Texts{"N43W", "80NE", "0W", "reverse"}, ""},
        // A lineation azimuth where the pitch has no end letter.
        {Notation::strike_quadrant_pitch, "047 61S 137 N\n", ValueFields::strike_quadrant_pitch,
         Texts{"047", "61S", "137", "N"}, ""},
        // A table's columns in the notation's order, whatever the header's.
        {Notation::csv, "sense,plunge,trend,dip,dd,site\nN,59.5,117,61,137,A\n", ValueFields::dipdir,
         Texts{"137", "61", "117", "59.5", "N"}, "A"},
        {Notation::csv, "id,strike,dip,trend,plunge,sense\n7,47,61,117,59.5,N\n", ValueFields::strike_lineation,
         Texts{"47", "61", "117", "59.5", "N"}, "7"},
        {Notation::csv, "rake;dip;strike\n-95,5;61;47\n", ValueFields::rhr_rake, Texts{"47", "61", "-95.5"}, ""},
        {Notation::csv, "dd,dip,rake\n\"137\",61,85\n", ValueFields::dipdir_rake, Texts{"137", "61", "85"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<Datum> data = read_notation_text(c.text, c.notation);
        // Ends the test here if the count is wrong, since the checks below index data[0].
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0].fields, c.fields);
        EXPECT_EQ(data[0].values_read, c.values);
        EXPECT_EQ(data[0].remark, c.remark);
        // Names and values are paired by position, so their counts must agree: "047 61 S 80 E N"
        // has six words but four values, 047, 61S, 80E and N, for the four names of its notation.
        EXPECT_EQ(value_field_names(data[0].fields).size(), c.values.size());
    }
}

// The order matters as much as the names, because values_read follows it. The two rake lists have
// no sense, which the rake itself holds, and the dip side and pitch end get no names of their own
// as they stay joined to their numbers.
TEST(ValuesRead, FieldNames)
{
    EXPECT_EQ(names_of(ValueFields::dipdir), (Texts{"dip_direction", "dip", "slip_azimuth", "slip_plunge", "sense"}));
    EXPECT_EQ(names_of(ValueFields::rhr_rake), (Texts{"strike", "dip", "rake"}));
    EXPECT_EQ(names_of(ValueFields::dipdir_rake), (Texts{"dip_direction", "dip", "rake"}));
    EXPECT_EQ(names_of(ValueFields::strike_quadrant_pitch), (Texts{"strike", "dip", "pitch", "sense"}));
    EXPECT_EQ(names_of(ValueFields::strike_lineation),
              (Texts{"strike", "dip", "slip_azimuth", "slip_plunge", "sense"}));
    // A datum without recorded fields has an empty list, not an error.
    EXPECT_TRUE(names_of(ValueFields::none).empty());
}

} // namespace
} // namespace tarsel::notations
