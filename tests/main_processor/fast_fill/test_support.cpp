/*
 * Builds the inputs that the fast fill's tests share: one stress grid with its tensors, and data
 * from angles, vectors or a seeded generator. Random data go through datum, so
 * prepare_fault_slip_data makes their vectors too.
 */
#include "test_support.h"

#include "weight_functions.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <random>

namespace tarsel::test {

const StressGrid& the_grid()
{
    // The initializer runs at the first call only; later calls hand out the same grid.
    static const std::unique_ptr<StressGrid> grid = [] {
        auto g = std::make_unique<StressGrid>();
        build_stress_grid(*g, std::cout);
        fill_grid_tensors(*g);
        return g;
    }();
    return *grid;
}

FaultSlipDatum datum(float dip_direction, float dip, float azimuth, float plunge, char sense)
{
    FaultSlipData data(1);
    data[0] = {dip_direction, dip, azimuth, plunge, sense, {}, {}};
    prepare_fault_slip_data(data);
    return data[0];
}

FaultSlipDatum datum_of_vectors(DirectionCosines normal, DirectionCosines slip)
{
    FaultSlipDatum f;
    f.normal = normal;
    f.slip = slip;
    return f;
}

FaultSlipData random_valid_data(int count, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    FaultSlipData data;
    for (int i = 0; i < count; ++i) {
        // A lineation in the plane: pitch r from the strike.
        const double a = 360.0 * uniform(random), d = 90.0 * uniform(random), r = 180.0 * uniform(random);
        const double deg = wf_pi / 180.0;
        // East, north and up: cos r along the strike a - 90, sin r down the dip. For a = 90, d =
        // 45, r = 90 the line is (0.707, 0, -0.707), so azimuth 90 and plunge 45.
        const double line[3] = {
            std::cos(r * deg) * std::sin((a - 90.0) * deg) + std::sin(r * deg) * std::cos(d * deg) * std::sin(a * deg),
            std::cos(r * deg) * std::cos((a - 90.0) * deg) + std::sin(r * deg) * std::cos(d * deg) * std::cos(a * deg),
            -std::sin(r * deg) * std::sin(d * deg)};
        double azimuth = std::atan2(line[0], line[1]) / deg;
        if (azimuth < 0.0)
            azimuth += 360.0;
        // Rounding may carry the sine just past 1, where asin gives NaN.
        const double plunge = std::asin(std::clamp(-line[2], -1.0, 1.0)) / deg;
        data.push_back(datum(float(a), float(d), float(azimuth), float(plunge), "NRDSnrds"[i % 8]));
    }
    return data;
}

} // namespace tarsel::test
