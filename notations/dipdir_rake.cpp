// dipdir-rake: dip direction, dip, rake (rake.h); the strike of the
// right-hand rule lies 90 degrees before the dip direction.
#include "notations/lexing.h"
#include "notations/ranges.h"
#include "notations/readers.h"

#include <vector>

namespace tarsel::notations {

LineDatum dipdir_rake_line_datum(const std::vector<Value>& v, double declination)
{
    const char* const layout = "dip direction, dip and rake";
    const double dip_direction = azimuth(value_at(v, 0, "dip direction", layout), "dip direction");
    const std::string_view dip = value_at(v, 1, "dip", layout);
    return {rake_datum(dip_direction - 90.0, dip, value_at(v, 2, "rake", layout), declination), 3};
}

} // namespace tarsel::notations
