// Rounding rules of the intermediate processor: whole numbers are reached by
// rounding to the nearest, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
#pragma once

#include <cmath>
#include <cstdint>

namespace tarsel::ip {

// x rounded to the nearest whole number, halves to even. Relies on the default
// floating-point rounding mode, which the program never changes.
inline double RoundHalfEven(double x)
{
    return std::nearbyint(x);
}

// x rounded as above and held as int32. Values beyond +-2^30 are pinned there:
// such points lie far off any picture and are clipped anyway, and pinning
// keeps later pixel sums (centre plus offset plus half a mark) from
// overflowing. NaN gives 0.
inline std::int32_t RoundToInt32(double x)
{
    constexpr double kLimit = 1073741824.0; // 2^30
    double r = RoundHalfEven(x);
    if (!(r == r))
        return 0;
    if (r > kLimit)
        return static_cast<std::int32_t>(kLimit);
    if (r < -kLimit)
        return -static_cast<std::int32_t>(kLimit);
    return static_cast<std::int32_t>(r);
}

// The lowest 32 bits of the two's-complement form of a whole number r held as a
// double (any finite size). fmod is exact, so nothing is lost on the way.
inline std::uint32_t LowBits32(double r)
{
    constexpr double kTwo32 = 4294967296.0;
    if (!std::isfinite(r))
        return 0;
    double m = std::fmod(r, kTwo32);
    if (m < 0)
        m += kTwo32;
    if (m >= kTwo32)
        m = 0; // -tiny + 2^32 cannot occur for whole r, kept for safety
    return static_cast<std::uint32_t>(m);
}

} // namespace tarsel::ip
