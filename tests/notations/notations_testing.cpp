/*
 * Gives the tests the plane normal and slip vector that the inversion itself would use, by copying
 * a datum into a one-element data set, in float, and running the program's own preparation on it.
 */
#include "notations_testing.h"

#include "fault_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarsel::notations::testing {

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
    // The slip fields stay as constructed, since only the normal is taken from the result.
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
    // The remainder lies within -180 to 180, so 359 and 1 differ by 2, not 358.
    return std::fabs(std::remainder(a - b, 360.0));
}

Datum only(const std::string& text, Notation n, double declination)
{
    const std::vector<Datum> data = read_notation_text(text, n, declination);
    EXPECT_EQ(data.size(), 1u) << text;
    // The count check does not stop the test, so an empty reading must not be indexed.
    return data.empty() ? Datum{} : data[0];
}

} // namespace tarsel::notations::testing
