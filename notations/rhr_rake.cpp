// rhr-rake: strike by the right-hand rule, dip, rake (rake.h).
#include "notations/lexing.h"
#include "notations/ranges.h"
#include "notations/readers.h"

#include <vector>

namespace tarsel::notations {

LineDatum rhr_rake_line_datum(const std::vector<Value>& v, double declination)
{
    need(v, 3, "strike, dip and rake");
    return {rake_datum(azimuth(v[0].text, "strike"), v[1].text, v[2].text, declination), 3};
}

} // namespace tarsel::notations
