// The quality class of the answer's SHmax, and the warnings a geologist
// should read with it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarsel::answer {

// The circular standard deviation (degrees) of axial azimuths (degrees,
// lines: a and a + 180 alike): the angles doubled, sqrt(-2 ln R) of the
// doubled angles with R their mean resultant length, halved back. An
// undetermined azimuth (none) adds nothing to the resultant but counts in
// the mean, as a direction spread evenly over the circle would. None when
// R is 0 (below 1e-12, where only rounding is left) or there is no
// azimuth at all.
std::optional<double> axial_circular_deviation(const std::vector<std::optional<double>>& azimuths);

// The World Stress Map's classes of that deviation: A within 15 degrees,
// B within 20, C within 25, D within 40, E beyond or none. E as well when
// more than a third of the data exceed the misfit limit: a state that
// leaves so many unexplained answers nothing, however little the resamples'
// SHmax scatter (on random slips they may cluster by chance).
char quality_class(std::optional<double> deviation, std::size_t data_count, std::size_t beyond_limit);

// The fewest resamples whose spread of SHmax is graded. From fewer the
// deviation is itself too uncertain to place in a class 5 degrees wide:
// one resample gives 0, so A, whatever the data.
inline constexpr int resamples_for_quality = 100;
// Why an answer from this many resamples has no quality, as a phrase; none
// when it has one.
std::optional<std::string> quality_withheld(int resamples);

// More than a third of the data beyond the misfit limit.
bool mostly_unexplained(std::size_t data_count, std::size_t beyond_limit);

// Sentences for the geologist: fewer than 10 data; more than a third of
// them beyond the misfit limit (degrees).
inline constexpr int few_data = 10;
std::vector<std::string> warnings_of(std::size_t data_count, std::size_t beyond_limit, double misfit_limit);

} // namespace tarsel::answer
