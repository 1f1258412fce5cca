#include "answer/regime.h"

#include <cmath>
#include <numbers>

namespace tarsel::answer {

double r_prime(const StressState& state)
{
    const double z1 = std::fabs(state.sigma1.z), z2 = std::fabs(state.sigma2.z), z3 = std::fabs(state.sigma3.z);
    if (z1 >= z2 && z1 >= z3)
        return state.phi;
    if (z2 >= z3)
        return 2.0 - state.phi;
    return 2.0 + state.phi;
}

std::string regime_of(double r)
{
    struct Class {
        double below;
        const char* name;
    };
    static constexpr Class classes[] = {
        {0.25, "radial extension"}, {0.75, "pure extension"}, {1.25, "transtension"},
        {1.75, "pure strike-slip"}, {2.25, "transpression"},  {2.75, "pure compression"},
    };
    for (const Class& c : classes)
        if (r < c.below)
            return c.name;
    return "radial compression";
}

std::optional<double> shmax_azimuth(const geometry::Matrix& t)
{
    // x east, y north: T_ee = t[0][0], T_nn = t[1][1], T_en = t[0][1]. The
    // normal stress along azimuth a is the mean of the two plus
    // (T_nn - T_ee) / 2 cos 2a + T_en sin 2a, greatest at this a.
    const double half_difference = 0.5 * (t.m[1][1] - t.m[0][0]);
    const double en = 0.5 * (t.m[0][1] + t.m[1][0]);
    // The two horizontal principal stresses differ by twice this radius.
    if (2.0 * std::hypot(half_difference, en) < isotropic_horizontal)
        return std::nullopt;
    double a = 0.5 * std::atan2(en, half_difference) * (180.0 / std::numbers::pi);
    if (a < 0.0)
        a += 180.0;
    return a >= 180.0 ? 0.0 : a;
}

double axial_difference(double a, double b)
{
    double d = std::fmod(b - a, 180.0);
    if (d < -90.0)
        d += 180.0;
    else if (d >= 90.0)
        d -= 180.0;
    return d;
}

} // namespace tarsel::answer
