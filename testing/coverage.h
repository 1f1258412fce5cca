// How often the answer's cones and intervals hold the truth: data made from
// random known states (axes uniform over all orientations, so every regime,
// Phi uniform in [0.1, 0.9]) run through the inversion and the answer, and
// the true axes, Phi and SHmax counted inside or outside at two levels.
#pragma once

#include <array>
#include <cstdint>

namespace tarsel::answer::testing {

// The five quantities a confidence bounds.
inline constexpr int quantities = 5; // sigma1, sigma2, sigma3, Phi, SHmax
inline constexpr const char* quantity_names[quantities] = {"sigma1", "sigma2", "sigma3", "Phi", "SHmax"};
inline constexpr std::array<double, 2> coverage_levels = {95.0, 68.0};

struct CoverageCondition {
    int data = 40;
    double noise = 10.0; // degrees
    int sets = 100;
    std::uint64_t seed = 1; // of the states, the data and the resamples
    int resamples = 1000;
    int threads = 0;
    // Planes with less shear stress under the true state are drawn again
    // (SyntheticData::min_shear).
    double min_shear = 0.1;
};

struct Coverage {
    int sets = 0;
    // Per level (coverage_levels) and quantity: the sets that bound it and
    // those of them that hold the truth. An axis the Phi interval leaves
    // free (Confidence::free_axes) claims nothing and is not counted; nor
    // is SHmax where the true state has none.
    std::array<std::array<int, quantities>, 2> counted{}, held{};
    // Sets whose 95% interval leaves some axis free.
    int free = 0;
    // Median half-angle of the 95% sigma1 cone, degrees, and width of the
    // 95% Phi interval.
    double median_sigma1 = 0.0, median_phi_width = 0.0;
    double share(int level, int quantity) const
    {
        const int n = counted[std::size_t(level)][std::size_t(quantity)];
        return n ? 100.0 * held[std::size_t(level)][std::size_t(quantity)] / n : 0.0;
    }
};

Coverage coverage_of(const CoverageCondition& condition);

} // namespace tarsel::answer::testing
