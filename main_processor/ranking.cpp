#include "ranking.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace tarsel {

namespace {

// What the sort moves: small (fitness, position) keys rather than whole grid
// points. It compares fitness only, so it makes the same moves and the same
// order as sorting the points themselves.
struct SortKey {
    std::int32_t fitness;
    std::int32_t position;
};

// Sorts each chain of keys h apart, stably, by an LSD radix sort of 8-bit
// digits of fitness - lowest (digits of them: enough for the whole range).
// A gap pass of the Shell sort is an insertion sort of each chain with a
// strict comparison, that is a stable sort of it, and a stable sort's
// result is unique: this gives the pass's order in a few linear sweeps
// where the chains are long. a and b hold a chain each.
void radix_sort_chains(std::vector<SortKey>& keys, int h, std::int64_t lowest, int digits, std::vector<SortKey>& a,
                       std::vector<SortKey>& b)
{
    const std::size_t n = keys.size();
    for (std::size_t start = 0; start < std::size_t(h); ++start) {
        std::size_t length = 0;
        for (std::size_t i = start; i < n; i += std::size_t(h))
            a[length++] = keys[i];
        SortKey* from = a.data();
        SortKey* to = b.data();
        for (int d = 0; d < digits; ++d) {
            const auto digit = [&](const SortKey& k) {
                return (std::uint32_t(std::int64_t(k.fitness) - lowest) >> (8 * d)) & 255u;
            };
            std::size_t next[257] = {};
            for (std::size_t i = 0; i < length; ++i)
                ++next[digit(from[i]) + 1];
            if (next[digit(from[0]) + 1] == length)
                continue; // one digit for the whole chain: already in its order
            for (int c = 0; c < 256; ++c)
                next[c + 1] += next[c];
            for (std::size_t i = 0; i < length; ++i)
                to[next[digit(from[i])]++] = from[i];
            std::swap(from, to);
        }
        for (std::size_t i = 0, j = start; i < length; ++i, j += std::size_t(h))
            keys[j] = from[i];
    }
}

// Sorts each chain of keys h apart by insertion, as the Shell sort's pass
// is written (1-based indices as the gaps are defined; element i is
// keys[i - 1]).
void insertion_sort_chains(std::vector<SortKey>& keys, int h)
{
    const int n = int(keys.size());
    for (int i = h + 1; i <= n; ++i) {
        const SortKey v = keys[std::size_t(i - 1)];
        int j = i;
        while (keys[std::size_t(j - h - 1)].fitness > v.fitness) {
            keys[std::size_t(j - 1)] = keys[std::size_t(j - h - 1)];
            j -= h;
            if (j <= h)
                break;
        }
        keys[std::size_t(j - 1)] = v;
    }
}

} // namespace

// Compatibility: the order among equal fitness values, and so of result
// lines, is this sort's: the Shell sort with the gaps 29524, ..., 4, 1.
std::vector<std::int32_t> rank_order(const StressGrid& grid)
{
    const int n = grid_point_count;
    std::vector<SortKey> keys(static_cast<std::size_t>(n));
    std::int32_t lowest = grid[0].fitness, highest = grid[0].fitness;
    for (int i = 0; i < n; ++i) {
        const std::int32_t f = grid[std::size_t(i)].fitness;
        keys[std::size_t(i)] = {f, i};
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
    }
    int digits = 1;
    while (digits < 4 && ((std::uint64_t(std::int64_t(highest) - lowest) >> (8 * digits)) != 0))
        ++digits;
    // The radix sort pays where chains are long and still far from their
    // order; the widest gaps leave chains of a few keys, and the last pass
    // finds them nearly in order, so insertion stays there.
    constexpr int radix_gap_max = 364, radix_gap_min = 4;
    std::vector<SortKey> a, b;
    int h = 1;
    while (h <= n)
        h = 3 * h + 1;
    do {
        h /= 3;
        if (h >= radix_gap_min && h <= radix_gap_max) {
            if (a.empty()) {
                a.resize(std::size_t(n / radix_gap_min + 1));
                b.resize(a.size());
            }
            radix_sort_chains(keys, h, lowest, digits, a, b);
        } else {
            insertion_sort_chains(keys, h);
        }
    } while (h > 1);
    std::vector<std::int32_t> generation_of_rank(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        generation_of_rank[std::size_t(i)] = keys[std::size_t(i)].position;
    return generation_of_rank;
}

void put_in_rank_order(StressGrid& grid, const std::vector<std::int32_t>& generation_of_rank)
{
    // Point i goes to its rank, one cycle of the permutation at a time, in
    // place; a rank's entry of from becomes its own once it is done.
    std::vector<std::int32_t> from = generation_of_rank;
    const int n = grid_point_count;
    for (int i = 0; i < n; ++i) {
        if (from[std::size_t(i)] == i)
            continue;
        const StressGridPoint held = grid[std::size_t(i)];
        for (int j = i;;) {
            const int k = from[std::size_t(j)];
            from[std::size_t(j)] = j;
            if (k == i) {
                grid[std::size_t(j)] = held;
                break;
            }
            grid[std::size_t(j)] = grid[std::size_t(k)];
            j = k;
        }
    }
}

void sort_grid_points(StressGrid& grid, std::vector<std::int32_t>* generation_of_rank)
{
    std::vector<std::int32_t> order = rank_order(grid);
    put_in_rank_order(grid, order);
    if (generation_of_rank)
        *generation_of_rank = std::move(order);
}

void shift_fitness(StressGrid& grid)
{
    const std::int32_t m = grid[0].fitness;
    for (StressGridPoint& g : grid)
        g.fitness -= m;
}

} // namespace tarsel
