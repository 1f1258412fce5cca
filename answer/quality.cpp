#include "answer/quality.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace tarsel::answer {

std::optional<double> axial_circular_deviation(const std::vector<std::optional<double>>& azimuths)
{
    if (azimuths.empty())
        return std::nullopt;
    constexpr double radians_per_degree = std::numbers::pi / 180.0;
    double c = 0.0, s = 0.0;
    for (const std::optional<double>& a : azimuths)
        if (a) {
            c += std::cos(2.0 * *a * radians_per_degree);
            s += std::sin(2.0 * *a * radians_per_degree);
        }
    const double r = std::hypot(c, s) / double(azimuths.size());
    // Below this the resultant is rounding: of opposite doubled angles, say.
    if (!(r > 1e-12))
        return std::nullopt;
    // Rounding may bring R of identical azimuths a hair above 1.
    const double doubled = std::sqrt(-2.0 * std::log(std::fmin(r, 1.0)));
    return 0.5 * doubled / radians_per_degree;
}

std::optional<std::string> quality_withheld(int resamples)
{
    if (resamples >= resamples_for_quality)
        return std::nullopt;
    const std::string needed = "the quality needs at least " + std::to_string(resamples_for_quality);
    if (resamples <= 0)
        return "no resamples; " + needed;
    return "only " + std::to_string(resamples) + (resamples == 1 ? " resample" : " resamples") + "; " + needed +
           ", as the spread of SHmax over fewer says little";
}

bool mostly_unexplained(std::size_t data_count, std::size_t beyond_limit)
{
    return 3 * beyond_limit > data_count;
}

char quality_class(std::optional<double> deviation, std::size_t data_count, std::size_t beyond_limit)
{
    if (!deviation || mostly_unexplained(data_count, beyond_limit))
        return 'E';
    if (*deviation <= 15.0)
        return 'A';
    if (*deviation <= 20.0)
        return 'B';
    if (*deviation <= 25.0)
        return 'C';
    if (*deviation <= 40.0)
        return 'D';
    return 'E';
}

std::vector<std::string> warnings_of(std::size_t data_count, std::size_t beyond_limit, double misfit_limit)
{
    std::vector<std::string> warnings;
    char text[200];
    if (data_count < std::size_t(few_data)) {
        std::snprintf(text, sizeof text, "Only %zu data: fewer than %d constrain a stress state poorly.", data_count,
                      few_data);
        warnings.emplace_back(text);
    }
    if (mostly_unexplained(data_count, beyond_limit)) {
        std::snprintf(text, sizeof text,
                      "%zu of the %zu data have a misfit above %g degrees: the data may mix several stress states.",
                      beyond_limit, data_count, misfit_limit);
        warnings.emplace_back(text);
    }
    return warnings;
}

} // namespace tarsel::answer
