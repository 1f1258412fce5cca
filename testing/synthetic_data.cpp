#include "testing/synthetic_data.h"

#include "answer/random.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace tarsel::answer {

using geometry::Vector;

namespace {

constexpr double pi = std::numbers::pi;

Vector random_unit_vector(Xoshiro256& random)
{
    const double z = 2.0 * random.unit() - 1.0, a = 2.0 * pi * random.unit();
    const double r = std::sqrt(std::fmax(0.0, 1.0 - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

double normal_deviate(Xoshiro256& random)
{
    // Box-Muller; 1 - u keeps the logarithm finite.
    const double u = 1.0 - random.unit(), v = random.unit();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * pi * v);
}

// asin(sin(b - a)) > 0: the trend b lies clockwise of a by less than 180
// degrees (the reader's rule for D and S).
bool clockwise_of(double a, double b)
{
    return std::sin((b - a) * pi / 180.0) > 0.0;
}

} // namespace

std::string synthetic_data_text(const StressState& state, const SyntheticData& options)
{
    Xoshiro256 random(options.seed, 0x5EED);
    const geometry::Matrix t = reduced_tensor(state);
    std::string text;
    for (int i = 0; i < options.count;) {
        Vector n = random_unit_vector(random);
        if (n.z > 0.0)
            n = -n; // the downward normal
        const geometry::DipDirectionDip plane = geometry::plane_of_pole(n);
        if (plane.dip < 10.0)
            continue;
        const Vector traction = t * n;
        const Vector shear = traction - geometry::dot(n, traction) * n;
        if (geometry::length(shear) < options.min_shear)
            continue;
        Vector slip = geometry::unit(shear);
        if (options.random_slip) {
            slip = geometry::rotation_about(n, 360.0 * random.unit()) * slip;
        } else if (options.noise > 0.0) {
            slip = geometry::rotation_about(n, options.noise * normal_deviate(random)) * slip;
        }
        // The lineation at its lower end, and which way along it the
        // hanging wall moved.
        const geometry::TrendPlunge line = geometry::axis_of(slip);
        const bool down = geometry::dot(slip, geometry::unit_vector(line)) > 0.0;
        char sense = down ? 'N' : 'R';
        if (line.plunge < 15.0 && std::fabs(std::sin((line.trend - plane.dip_direction) * pi / 180.0)) > 0.2) {
            // D keeps the lower end as the slip when the lineation lies
            // clockwise of the dip direction, S when it lies anticlockwise.
            const bool clockwise = clockwise_of(plane.dip_direction, line.trend);
            sense = (clockwise == down) ? 'D' : 'S';
        }
        char buffer[120];
        std::snprintf(buffer, sizeof buffer, "%.*f %.*f %.*f %.*f %c\n", options.decimals, plane.dip_direction,
                      options.decimals, plane.dip, options.decimals, line.trend, options.decimals, line.plunge, sense);
        text += buffer;
        ++i;
    }
    return text;
}

FaultSlipData synthetic_data(const StressState& state, const SyntheticData& options)
{
    FaultSlipData data = read_fault_slip_text(synthetic_data_text(state, options));
    prepare_fault_slip_data(data);
    return data;
}

} // namespace tarsel::answer
