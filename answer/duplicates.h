// Data that say the same thing twice: the same plane with the same slip,
// within a small angle, as when a fault is typed twice or measured twice.
// They add nothing the inversion can use, so the quality counts them once.
#pragma once

#include "answer/misfit.h"

#include <cstddef>
#include <vector>

namespace tarsel::answer {

// Two data are the same when their planes' normals (as lines) lie within
// this angle (degrees) and their slips too; a datum written from the
// other side of a steep plane (normal and slip both reversed) is the same.
inline constexpr double same_datum_angle = 1.0;

bool same_datum(const PlaneSlip& a, const PlaneSlip& b);

// The groups of two or more data, by index, each the data joined by
// chains of same_datum, in the order of their first member, each group
// in ascending order.
std::vector<std::vector<std::size_t>> duplicate_groups(const std::vector<PlaneSlip>& data);

// The data once each group counts once.
std::size_t distinct_count(std::size_t data_count, const std::vector<std::vector<std::size_t>>& groups);

} // namespace tarsel::answer
