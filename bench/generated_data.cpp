#include "generated_data.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tarsel::bench {

namespace {

// SplitMix64: a small generator whose sequence does not depend on the
// standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // Uniform in [0, 1).
    double uniform()
    {
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return double(z >> 11) * 0x1p-53;
    }

private:
    std::uint64_t state_;
};

} // namespace

std::string generated_data_text(int count)
{
    const double deg = 3.14159265358979323846 / 180.0;
    Random random(0x7A85E1ull + std::uint64_t(count));
    std::string text;
    for (int i = 0; i < count; ++i) {
        const double dip_direction = 360.0 * random.uniform();
        const double dip = 90.0 * random.uniform();
        const double pitch = 180.0 * random.uniform(); // from the strike, in the plane
        const char sense = "NRDSnrds"[int(8.0 * random.uniform())];
        // Strike and dip vectors (x east, y north, z up) and the lineation
        // between them.
        const double a = dip_direction * deg, d = dip * deg, r = pitch * deg;
        const double strike[3] = {std::sin(a - 90.0 * deg), std::cos(a - 90.0 * deg), 0.0};
        const double down_dip[3] = {std::cos(d) * std::sin(a), std::cos(d) * std::cos(a), -std::sin(d)};
        double line[3];
        for (int k = 0; k < 3; ++k)
            line[k] = std::cos(r) * strike[k] + std::sin(r) * down_dip[k];
        double azimuth = std::atan2(line[0], line[1]) / deg;
        if (azimuth < 0.0)
            azimuth += 360.0;
        const double plunge = std::asin(std::fmax(-1.0, std::fmin(1.0, -line[2]))) / deg;
        char buffer[80];
        std::snprintf(buffer, sizeof buffer, "%.1f %.1f %.1f %.1f %c\n", dip_direction, dip, azimuth, plunge, sense);
        text += buffer;
    }
    return text;
}

} // namespace tarsel::bench
