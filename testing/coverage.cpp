/*
 * Measures how often confidence limits hold a known truth. Each set draws a random state, makes
 * noisy data from it, inverts and answers them, then tests the limits at each level against the
 * true values. One generator supplies the states of successive sets, while the data and the
 * resamples take a seed worked out from the set's number.
 */
#include "testing/coverage.h"

#include "answer/random.h"
#include "answer/regime.h"
#include "testing/answer_testing.h"
#include "testing/known_states.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tarsel::answer::testing {

namespace {

bool within(double azimuth, double low, double width)
{
    // Azimuths are of lines, so they repeat every 180 degrees: with low 170 and width 30, azimuth
    // 10 gives 200, then 20, which is inside. Adding 360 keeps the dividend from going negative
    // when low is the larger, and the small margin takes up rounding at the upper end.
    return std::fmod(azimuth - low + 360.0, 180.0) <= width + 1e-9;
}

// Takes a copy, as sorting reorders it. An even count gives the upper of the two middle values: of
// four, the third.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

Coverage coverage_of(const CoverageCondition& condition)
{
    Coverage coverage;
    Xoshiro256 states(condition.seed, 0);
    std::vector<double> sigma1, phi_width;
    for (int set = 0; set < condition.sets; ++set) {
        // The generator runs on from set to set, so raising the number of sets leaves the earlier
        // states as they were.
        const StressState truth = state_of_uniforms([&] { return states.unit(); }, 0.1, 0.9);
        SyntheticData data;
        data.count = condition.data;
        data.noise = condition.noise;
        data.min_shear = condition.min_shear;
        // Seed 1 starts its sets at 100003 and seed 2 at 200006, so conditions with neighbouring
        // seeds share no data seed until a run passes 100003 sets.
        data.seed = condition.seed * 100003 + std::uint64_t(set);
        // Kept in a named variable because the inversion passed to the answer points into it.
        const auto inverted = invert(synthetic_data_text(truth, data), 2);
        Options options;
        options.resamples = condition.resamples;
        options.seed = data.seed;
        options.threads = condition.threads;
        const Answer a = answer_question(inverted->inversion(), options);
        const std::optional<double> true_shmax = shmax_azimuth(reduced_tensor(truth));
        ++coverage.sets;
        for (std::size_t level = 0; level < coverage_levels.size(); ++level) {
            // Other levels from the same resamples; the ranks of their grid
            // states only give the share keeping the best, not used here.
            const Confidence c =
                level == 0 ? *a.confidence
                           : confidence_of(a.best.state, a.resampled,
                                           std::vector<std::int32_t>(a.resampled.size(), grid_point_count - 1),
                                           coverage_levels[level], options.seed);
            const StressState& s = a.best.state;
            const double cones[3] = {c.sigma1, c.sigma2, c.sigma3};
            const geometry::Vector found[3] = {s.sigma1, s.sigma2, s.sigma3};
            const geometry::Vector real[3] = {truth.sigma1, truth.sigma2, truth.sigma3};
            for (int k = 0; k < 3; ++k) {
                const std::string name = quantity_names[k];
                if (std::find(c.free_axes.begin(), c.free_axes.end(), name) != c.free_axes.end())
                    continue;
                ++coverage.counted[level][std::size_t(k)];
                // The angle is between lines, so an axis found pointing the opposite way still
                // counts as held.
                coverage.held[level][std::size_t(k)] += geometry::angle_between_lines(found[k], real[k]) <= cones[k];
            }
            ++coverage.counted[level][3];
            coverage.held[level][3] += c.phi_low <= truth.phi && truth.phi <= c.phi_high;
            if (true_shmax) {
                ++coverage.counted[level][4];
                // Where the truth has an SHmax but the answer gives no interval for it, the set is
                // counted and not held.
                coverage.held[level][4] += c.shmax_low && within(*true_shmax, *c.shmax_low, c.shmax_width);
            }
            // The free count and the medians describe the first level only, so each set enters
            // them once.
            if (level == 0) {
                coverage.free += !c.free_axes.empty();
                sigma1.push_back(c.sigma1);
                phi_width.push_back(c.phi_high - c.phi_low);
            }
        }
    }
    coverage.median_sigma1 = median(sigma1);
    coverage.median_phi_width = median(phi_width);
    return coverage;
}

} // namespace tarsel::answer::testing
