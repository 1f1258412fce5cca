// The quality letter of the answer, and the warnings a geologist should
// read with it.
//
// The letter grades the whole answer, not one direction: a state is as
// good as the least of what it rests on. Each letter asks for enough
// distinct data (as the World Stress Map ranks fault-slip inversions), few
// data the state leaves unexplained, narrow cones about all three axes, a
// narrow Phi interval and a narrow spread of SHmax; the letter is the best
// whose every bound holds, E when none does. Cones and spreads are read at
// a fixed level (quality_level), whatever level the report is asked for.
#pragma once

#include "answer/confidence.h"

#include <cstddef>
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

// The confidence level (percent) of the cones and intervals the letter is
// graded from.
inline constexpr double quality_level = 95.0;

// Where the Phi interval reaches 0, sigma2 and sigma3 are the same stress
// and may turn freely in their plane; where it reaches 1, sigma1 and
// sigma2. A free axis's cone says nothing about the data.
struct FreeAxes {
    bool sigma1 = false, sigma2 = false, sigma3 = false;
};
FreeAxes free_axes_of(const Confidence& c);

// What the letter is graded from, as the report prints it (cones and the
// SHmax deviation to 0.1 degree, the Phi width to 0.01), so that a value
// shown on a bound is on it.
struct QualityFacts {
    std::size_t distinct_data = 0;                   // near-identical data counted once (duplicates.h)
    std::size_t data_count = 0;                      // all the data
    std::size_t not_explained = 0;                   // those beyond the misfit limit
    double sigma1 = 0.0, sigma2 = 0.0, sigma3 = 0.0; // cones at quality_level, degrees
    double phi_width = 1.0;                          // of the Phi interval at quality_level
    std::optional<double> shmax_deviation;           // degrees; none: SHmax undetermined
    FreeAxes free;
    double unexplained_share() const { return data_count ? double(not_explained) / double(data_count) : 1.0; }
};
QualityFacts quality_facts(const Confidence& at_quality_level, std::size_t distinct_data, std::size_t data_count,
                           std::size_t beyond_limit);

// The bounds of one letter, all of which must hold. Measured on data made
// from known states (docs/answer.md): the table is the one place to retune
// them.
struct QualityBounds {
    char letter;
    std::size_t least_data;        // distinct data, at least
    double most_unexplained;       // share of the data, at most
    double widest_cone;            // degrees, each axis not free
    double widest_phi;             // the Phi interval's width
    double widest_shmax_deviation; // degrees; not graded when axes are free
};
inline constexpr QualityBounds quality_bounds[] = {
    {'A', 25, 0.05, 13.0, 0.40, 15.0},
    {'B', 15, 0.10, 25.0, 0.50, 20.0},
    {'C', 10, 0.20, 35.0, 0.65, 25.0},
    {'D', 6, 1.0 / 3.0, 50.0, 0.80, 40.0},
};

// The criteria a letter's bounds may fail, by the names the JSON gives.
enum class Criterion { data, not_explained, sigma1, sigma2, sigma3, phi, shmax };
const char* criterion_name(Criterion c);
// The criteria of facts that fail bounds.
std::vector<Criterion> failed_bounds(const QualityFacts& facts, const QualityBounds& bounds);

// 'A' to 'E': the first letter of quality_bounds all of whose bounds hold.
char quality_class(const QualityFacts& facts);
// What keeps the letter from the one above it; empty for A.
std::vector<Criterion> quality_held_by(const QualityFacts& facts, char letter);
// Those, as a phrase of the text report: "18 distinct data, sigma1 cone 24
// deg"; empty for A.
std::string held_by_text(const QualityFacts& facts, char letter);

// The fewest resamples whose spread is graded. From fewer the cones and
// the deviation are themselves too uncertain: one resample gives none, so
// A, whatever the data.
inline constexpr int resamples_for_quality = 100;
// Why an answer from this many resamples has no quality, as a phrase; none
// when it has one.
std::optional<std::string> quality_withheld(int resamples);

// The fewest data a stress state is answered from: the reduced tensor has
// four unknowns (three angles and Phi), so fewer data leave it
// undetermined whatever they are.
inline constexpr std::size_t least_data_to_answer = 4;
// Why so many data (of which so many distinct) get no answer, as a phrase;
// none when they get one.
std::optional<std::string> too_few_data(std::size_t data_count, std::size_t distinct_data);

// More than a third of the data beyond the misfit limit.
bool mostly_unexplained(std::size_t data_count, std::size_t beyond_limit);

// Sentences for the geologist: fewer than 10 data; more than a third of
// them beyond the misfit limit (degrees).
inline constexpr int few_data = 10;
std::vector<std::string> warnings_of(std::size_t data_count, std::size_t beyond_limit, double misfit_limit);

} // namespace tarsel::answer
