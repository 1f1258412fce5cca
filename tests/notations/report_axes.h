// The angle between two axes of a JSON report, as the tests that compare
// answers read them ({"trend": T, "plunge": P}, degrees).
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace report_axes {

// Degrees between the two lines, 0 to 90 (an axis has no sense).
inline double axis_angle(const nlohmann::json& a, const nlohmann::json& b)
{
    constexpr double rad = std::numbers::pi / 180.0;
    const auto v = [](const nlohmann::json& axis) {
        const double t = double(axis["trend"]) * rad, p = double(axis["plunge"]) * rad;
        return std::array<double, 3>{std::cos(p) * std::sin(t), std::cos(p) * std::cos(t), -std::sin(p)};
    };
    const auto x = v(a), y = v(b);
    const double c = std::fabs(x[0] * y[0] + x[1] * y[1] + x[2] * y[2]);
    return std::acos(std::min(1.0, c)) / rad;
}

} // namespace report_axes
