// rhr-rake: strike by the right-hand rule, dip, rake (rake.h).
#include "notations/lexing.h"
#include "notations/ranges.h"
#include "notations/readers.h"

#include <vector>

namespace tarsel::notations {

LineDatum rhr_rake_line_datum(const std::vector<Value>& v, double declination)
{
    const char* const layout = "strike, dip and rake";
    const double strike = azimuth(value_at(v, 0, "strike", layout), "strike");
    const std::string_view dip = value_at(v, 1, "dip", layout);
    return {rake_datum(strike, dip, value_at(v, 2, "rake", layout), declination), 3};
}

} // namespace tarsel::notations
