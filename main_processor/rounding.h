// Rounding to a whole number in the main processor: half away from zero
// (2.5 gives 3, -2.5 gives -3), done as a half added or subtracted and the
// fraction cut toward zero.
#pragma once

#include <cmath>

namespace tarsel {

inline double round_half_away(double v)
{
    if (v > 0.0)
        return std::trunc(v + 0.5);
    if (v < 0.0)
        return std::trunc(v - 0.5);
    return 0.0;
}

} // namespace tarsel
