// Rounding to whole numbers.
//
// The two programs round by different rules, and each result depends on its
// own: the console program rounds halves away from zero (the fitness entries,
// the result file's degrees and tenths), the picture program rounds halves to
// the even neighbour (pixels, palette entries, the CDM fields it reads). Both
// rules are here so that neither program grows a third.
#pragma once

#include <cmath>
#include <cstdint>

namespace tarsel {

// Halves away from zero (2.5 gives 3, -2.5 gives -3): a half added or
// subtracted and the fraction cut toward zero.
inline double round_half_away(double v)
{
    if (v > 0.0)
        return std::trunc(v + 0.5);
    if (v < 0.0)
        return std::trunc(v - 0.5);
    return 0.0;
}

// Halves to the even neighbour (2.5 gives 2, 3.5 gives 4). Relies on the
// default floating-point rounding mode, which the programs never change.
inline double round_half_even(double x)
{
    return std::nearbyint(x);
}

// round_half_even held as int32. Values beyond +-2^30 are pinned there: such
// points lie far off any picture and are clipped anyway, and pinning keeps
// later pixel sums (centre plus offset plus half a mark) from overflowing.
// NaN gives 0.
inline std::int32_t round_to_int32(double x)
{
    constexpr double limit = 1073741824.0; // 2^30
    const double r = round_half_even(x);
    if (!(r == r))
        return 0;
    if (r > limit)
        return static_cast<std::int32_t>(limit);
    if (r < -limit)
        return -static_cast<std::int32_t>(limit);
    return static_cast<std::int32_t>(r);
}

// The lowest 32 bits of the two's-complement form of a whole number r held as
// a double (any finite size). fmod is exact, so nothing is lost on the way.
inline std::uint32_t low_bits32(double r)
{
    constexpr double two32 = 4294967296.0;
    if (!std::isfinite(r))
        return 0;
    double m = std::fmod(r, two32);
    if (m < 0)
        m += two32;
    return static_cast<std::uint32_t>(m);
}

} // namespace tarsel
