#include "answer/duplicates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <utility>

namespace tarsel::answer {

namespace {

using geometry::Vector;

const double same_cosine = std::cos(same_datum_angle * std::numbers::pi / 180.0);

// Unit vectors within same_datum_angle of each other lie within this
// distance; the cells of the search are that wide, so each datum's
// matches lie in its own cell or the 26 around it.
const double cell_size = 2.0 * std::sin(same_datum_angle * std::numbers::pi / 360.0) * (1.0 + 1e-9);

using CellKey = std::int64_t;

std::int64_t cell_index(double coordinate)
{
    return std::int64_t(std::floor(coordinate / cell_size));
}

// Cell indices stay below 2^20 in size for unit vectors and any angle
// above 1e-4 degrees.
CellKey key_of(std::int64_t i, std::int64_t j, std::int64_t k)
{
    constexpr std::int64_t span = std::int64_t(1) << 21;
    return ((i + span / 2) * span + (j + span / 2)) * span + (k + span / 2);
}

std::size_t root_of(std::vector<std::size_t>& parent, std::size_t i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

} // namespace

bool same_datum(const PlaneSlip& a, const PlaneSlip& b)
{
    const double normals = geometry::dot(a.normal, b.normal);
    const double slips = geometry::dot(a.slip, b.slip);
    return (normals >= same_cosine && slips >= same_cosine) || (-normals >= same_cosine && -slips >= same_cosine);
}

std::vector<std::vector<std::size_t>> duplicate_groups(const std::vector<PlaneSlip>& data)
{
    // Each datum is filed under the cell of its normal and under that of
    // the reversed normal, so a datum written from the other side of its
    // plane is found too; the filing sorted by cell, each cell's data in a
    // run of it.
    std::vector<std::pair<CellKey, std::size_t>> filed;
    filed.reserve(2 * data.size());
    for (std::size_t d = 0; d < data.size(); ++d)
        for (const double side : {1.0, -1.0}) {
            const Vector n = side * data[d].normal;
            filed.emplace_back(key_of(cell_index(n.x), cell_index(n.y), cell_index(n.z)), d);
        }
    std::sort(filed.begin(), filed.end());
    std::vector<std::size_t> parent(data.size());
    std::iota(parent.begin(), parent.end(), std::size_t(0));
    // Data taken in the order of their cells: the searches of one datum
    // then fall near those of the one before.
    for (const auto& [own, d] : filed) {
        const Vector n = data[d].normal;
        const std::int64_t i = cell_index(n.x), j = cell_index(n.y), k = cell_index(n.z);
        if (key_of(i, j, k) != own)
            continue; // the datum's filing under its reversed normal
        // The three cells along k of each (i, j) about the datum's lie in
        // one run of the sorted filing.
        for (std::int64_t di = -1; di <= 1; ++di)
            for (std::int64_t dj = -1; dj <= 1; ++dj) {
                const CellKey first = key_of(i + di, j + dj, k - 1), last = key_of(i + di, j + dj, k + 1);
                auto at = std::lower_bound(filed.begin(), filed.end(), std::pair<CellKey, std::size_t>(first, 0));
                for (; at != filed.end() && at->first <= last; ++at)
                    if (at->second < d && same_datum(data[d], data[at->second]))
                        parent[root_of(parent, d)] = root_of(parent, at->second);
            }
    }
    std::vector<std::vector<std::size_t>> members(data.size());
    for (std::size_t d = 0; d < data.size(); ++d)
        members[root_of(parent, d)].push_back(d);
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t d = 0; d < data.size(); ++d)
        if (members[d].size() > 1)
            groups.push_back(std::move(members[d]));
    // Each group is gathered under its root, which need not be its first
    // member: order them by their first.
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return groups;
}

std::size_t distinct_count(std::size_t data_count, const std::vector<std::vector<std::size_t>>& groups)
{
    std::size_t repeated = 0;
    for (const std::vector<std::size_t>& g : groups)
        repeated += g.size() - 1;
    return data_count - repeated;
}

} // namespace tarsel::answer
