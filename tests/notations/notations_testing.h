// What the notation tests share: the inversion's own view of a datum (its
// plane's normal and its slip vector by the data file's reader's sense
// rule), distances between them, and a one-datum reading.
#pragma once

#include "notations/notations.h"

#include <numbers>
#include <string>

namespace tarsel::notations::testing {

inline constexpr double rad = std::numbers::pi / 180.0;

struct Vec {
    double x, y, z; // east, north, up
};

// The slip vector the inversion takes from a datum: the data file's reader's
// own rule for the sense letter.
Vec inversion_slip(const Datum& d);
Vec inversion_normal(const Datum& d);
double distance(Vec a, Vec b);
double azimuth_difference(double a, double b);

// The one datum of a text in a notation (a failure if it holds another
// count).
Datum only(const std::string& text, Notation n, double declination = 0.0);

} // namespace tarsel::notations::testing
