/*
 * Measures how far the resampled states stray from the refined one, as cone angles for the axes,
 * an interval of Phi and an arc of SHmax. One pass over the resamples gathers a list of deviations
 * or values for each quantity, and the quantile index functions then pick the sorted entries that
 * bound it. The Phi interval is finished before the free axes are read from it.
 */
#include "answer/confidence.h"

#include "answer/quality.h"
#include "answer/regime.h"
#include "common/error.h"

#include <algorithm>
#include <cmath>

namespace tarsel::answer {

namespace {

// Products such as 0.95 * 1000 land a rounding error away from a whole
// number; they count as that number.
constexpr double whole = 1e-9;

std::size_t clamped(double index, std::size_t n)
{
    // Needs n of at least 1, since n - 1 would wrap round at 0; confidence_of refuses an empty
    // list before it gets here.
    return std::size_t(std::clamp(index, 0.0, double(n - 1)));
}

double half_turn(double degrees)
{
    double a = std::fmod(degrees, 180.0);
    if (a < 0.0)
        a += 180.0;
    // A tiny negative remainder such as -1e-20 rounds to exactly 180 when 180 is added, so it is
    // sent to 0 to stay within [0, 180).
    return a >= 180.0 ? 0.0 : a;
}

double at(std::vector<double> values, std::size_t index)
{
    // Sorts its own copy, so the caller's list stays in resample order.
    std::sort(values.begin(), values.end());
    return values[index];
}

} // namespace

std::size_t upper_quantile_index(std::size_t n, double p)
{
    return clamped(std::ceil(p * double(n) - whole) - 1.0, n);
}

std::size_t interval_low_index(std::size_t n, double p)
{
    // With n = 1000 and p = 0.95 this gives 25 and interval_high_index gives 974: 950 values are
    // held and 25 left out at each end.
    return clamped(std::floor(double(n) * (1.0 - p) / 2.0 + whole), n);
}

std::size_t interval_high_index(std::size_t n, double p)
{
    return clamped(std::ceil(double(n) * (1.0 + p) / 2.0 - whole) - 1.0, n);
}

std::vector<std::string> free_axes_of(double phi_low, double phi_high)
{
    const bool at_0 = phi_low <= 0.0, at_1 = phi_high >= 1.0;
    std::vector<std::string> axes;
    if (at_1)
        axes.push_back("sigma1");
    if (at_0 || at_1)
        axes.push_back("sigma2");
    if (at_0)
        axes.push_back("sigma3");
    return axes;
}

Confidence confidence_of(const StressState& refined, const std::vector<StressState>& resampled,
                         const std::vector<std::int32_t>& bests, double level, std::uint64_t seed)
{
    if (resampled.empty() || bests.size() != resampled.size() || !(level > 0.0 && level <= 100.0))
        throw Error("confidence_of: at least one resample, a grid rank for each, and a level above 0 and at most "
                    "100 percent");
    const std::size_t n = resampled.size();
    const double p = level / 100.0;
    Confidence c;
    c.level = level;
    c.resamples = int(n);
    c.seed = seed;

    std::vector<double> axis1, axis2, axis3, phi, shmax_low, shmax_high;
    std::vector<std::optional<double>> shmax;
    const std::optional<double> refined_shmax = shmax_azimuth(reduced_tensor(refined));
    std::size_t same = 0;
    for (std::size_t r = 0; r < n; ++r) {
        if (bests[r] < 0 || bests[r] >= grid_point_count)
            throw Error("confidence_of: a rank outside the grid");
        // The ranked grid ends with its best state, so the last rank is the one to match.
        same += bests[r] == grid_point_count - 1;
        const StressState& s = resampled[r];
        axis1.push_back(geometry::angle_between_lines(refined.sigma1, s.sigma1));
        axis2.push_back(geometry::angle_between_lines(refined.sigma2, s.sigma2));
        axis3.push_back(geometry::angle_between_lines(refined.sigma3, s.sigma3));
        phi.push_back(s.phi);
        shmax.push_back(shmax_azimuth(reduced_tensor(s)));
        if (refined_shmax) {
            const std::optional<double>& a = shmax.back();
            // The two lists differ only for resamples without SHmax: -90 pulls the low end out and
            // 90 the high end, so such a resample cannot narrow the arc.
            shmax_low.push_back(a ? axial_difference(*refined_shmax, *a) : -90.0);
            shmax_high.push_back(a ? axial_difference(*refined_shmax, *a) : 90.0);
        }
    }

    const std::size_t one_sided = upper_quantile_index(n, p);
    c.sigma1 = at(axis1, one_sided);
    c.sigma2 = at(axis2, one_sided);
    c.sigma3 = at(axis3, one_sided);

    const std::size_t low = interval_low_index(n, p), high = interval_high_index(n, p);
    c.phi_low = std::clamp(std::min(at(phi, low), refined.phi), 0.0, 1.0);
    c.phi_high = std::clamp(std::max(at(phi, high), refined.phi), 0.0, 1.0);
    c.free_axes = free_axes_of(c.phi_low, c.phi_high);

    c.shmax_undetermined = int(std::count(shmax.begin(), shmax.end(), std::nullopt));
    c.shmax_deviation = axial_circular_deviation(shmax);
    if (refined_shmax) {
        // Deviations are relative to the refined azimuth, so taking in 0 keeps that azimuth inside
        // the arc. From a refined 170, deviations of -5 to 20 give a width of 25 and an arc from
        // 165 through north to 10.
        const double from = std::min(at(shmax_low, low), 0.0);
        const double to = std::max(at(shmax_high, high), 0.0);
        c.shmax_width = std::min(to - from, 180.0);
        const bool every_direction = c.shmax_width >= 180.0;
        c.shmax_low = half_turn(*refined_shmax + (every_direction ? -90.0 : from));
        c.shmax_high = every_direction ? *c.shmax_low : half_turn(*refined_shmax + to);
    }
    c.same_best_share = double(same) / double(n);
    return c;
}

} // namespace tarsel::answer
