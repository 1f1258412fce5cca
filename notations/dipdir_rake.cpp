// dipdir-rake: dip direction, dip, rake (rake.h); the strike of the
// right-hand rule lies 90 degrees before the dip direction.
#include "notations/lexing.h"
#include "notations/ranges.h"
#include "notations/readers.h"

#include <vector>

namespace tarsel::notations {

LineDatum dipdir_rake_line_datum(const std::vector<Value>& v, double declination)
{
    need(v, 3, "dip direction, dip and rake");
    return {rake_datum(azimuth(v[0].text, "dip direction") - 90.0, v[1].text, v[2].text, declination), 3};
}

} // namespace tarsel::notations
