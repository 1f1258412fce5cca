/*
 * Checks the ranking of the 59400 grid points by ascending fitness, down to the places of points
 * with equal fitness. A Shell sort is not stable, so its gaps decide where ties end up, and these
 * tests hold that exact order. Small hand-traced cases come first, then a comparison with a plain
 * Shell sort written out in the test. After sorting, shift_fitness takes the lowest value off them
 * all, so it relies on the first record being the smallest.
 */
#include "ranking.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace tarsel {
namespace {

// Tags each record with its generation index (in stress_ratio, which the
// sort does not look at) to follow where it goes.
class SortTest : public ::testing::Test {
protected:
    // Tags run from 1 to 59400, and a float holds whole numbers of this size exactly, so a tag
    // reads back unchanged.
    void SetUp() override
    {
        grid = std::make_unique<StressGrid>();
        for (int k = 0; k < 59400; ++k) {
            (*grid)[k].stress_ratio = float(k + 1);
            (*grid)[k].fitness = 0;
        }
    }
    // Takes a rank counted from 1 and returns the tag of the record now standing there.
    int original(int k) const { return int((*grid)[std::size_t(k - 1)].stress_ratio); }
    std::unique_ptr<StressGrid> grid;
};

TEST_F(SortTest, EqualValuesMoveNothing)
{
    sort_grid_points(*grid);
    for (int k = 1; k <= 59400; ++k)
        ASSERT_EQ(original(k), k);
    shift_fitness(*grid);
    for (const StressGridPoint& g : *grid)
        ASSERT_EQ(g.fitness, 0);
}

TEST_F(SortTest, SmallerValueComesFirst)
{
    (*grid)[2].fitness = -1; // record 3
    sort_grid_points(*grid);
    // Position 3 has no partner ahead of it at any gap of 4 or more, so record 3 moves only in the
    // last pass, with gap 1, stepping past records 2 and 1.
    const int expected[] = {3, 1, 2, 4, 5, 6};
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(original(k), expected[k - 1]);
}

TEST_F(SortTest, FirstGapCarriesRecord29525AheadOfItsEquals)
{
    (*grid)[0].fitness = 1; // record 1
    sort_grid_points(*grid);
    // The first gap is 29524, so position 29525 is compared with position 1 and the two change
    // places. Record 1 is then carried on to 59049, and the smaller gaps take it to the end.
    // Nothing between positions 2 and 29524 has cause to move.
    EXPECT_EQ(original(1), 29525);
    for (int k = 2; k <= 29524; ++k)
        ASSERT_EQ(original(k), k) << k;
    EXPECT_EQ(original(59400), 1);
    EXPECT_EQ((*grid)[59399].fitness, 1);
}

TEST_F(SortTest, AscendingWholeRecordsAndShift)
{
    // The remainder runs through 0 to 400, which gives values from -200 to 200 with many ties. The
    // value can be worked out again from a record's tag, and the check after the sort uses this.
    for (int k = 0; k < 59400; ++k)
        (*grid)[k].fitness = int((k * 7919) % 401) - 200;
    sort_grid_points(*grid);
    for (int k = 1; k < 59400; ++k)
        ASSERT_LE((*grid)[k - 1].fitness, (*grid)[k].fitness);
    for (const StressGridPoint& g : *grid) // each record kept its own fitness
        ASSERT_EQ(g.fitness, int((int(g.stress_ratio - 1) * 7919) % 401) - 200);
    shift_fitness(*grid);
    // The lowest value, -200, is subtracted from every record, so the range becomes 0 to 400.
    EXPECT_EQ((*grid)[0].fitness, 0);
    EXPECT_EQ((*grid)[59399].fitness, 400);
}

// The order of the sort is that of the Shell sort over whole records,
// spelled out here as its gaps and strict comparisons define it, whatever
// the fitness values: many ties, wide ranges, runs already in order.
TEST_F(SortTest, OrderOfThePlainShellSort)
{
    const auto plain_shell_sort = [](std::vector<std::int32_t> f) {
        std::vector<int> order(f.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        const int n = int(f.size());
        int h = 1;
        // The gaps grow as 1, 4, 13 and so on up to 88573, the first above 59400. The loop below
        // divides before its first pass, so sorting starts at gap 29524.
        while (h <= n)
            h = 3 * h + 1;
        do {
            h /= 3;
            for (int i = h + 1; i <= n; ++i) {
                const std::int32_t v = f[std::size_t(i - 1)];
                const int w = order[std::size_t(i - 1)];
                int j = i;
                // The comparison must stay strict: moving equal values as well would change the
                // order of ties, which is what this test pins down.
                while (f[std::size_t(j - h - 1)] > v) {
                    f[std::size_t(j - 1)] = f[std::size_t(j - h - 1)];
                    order[std::size_t(j - 1)] = order[std::size_t(j - h - 1)];
                    j -= h;
                    // Without this stop the next comparison would read index j - h - 1, which is
                    // below 0 once j is no greater than h.
                    if (j <= h)
                        break;
                }
                f[std::size_t(j - 1)] = v;
                order[std::size_t(j - 1)] = w;
            }
        } while (h > 1);
        return order;
    };
    // A fixed seed gives the same fitness values on each run, so a failure can be repeated.
    std::mt19937 random(99);
    const std::function<std::int32_t(int)> fills[] = {
        [&](int) { return std::int32_t(random() % 4); },                  // ties everywhere
        [&](int) { return std::int32_t(random() % 13107201) - 6553600; }, // the widest range
        [&](int k) { return k / 7; },                                     // in order already
        [&](int k) { return -k; },                                        // in reverse
        [&](int k) { return std::int32_t((k * 7919) % 401) - 200 + (k % 3 ? 0 : 3000); },
    };
    for (const auto& fill : fills) {
        std::vector<std::int32_t> fitness(59400);
        for (int k = 0; k < 59400; ++k)
            fitness[std::size_t(k)] = (*grid)[std::size_t(k)].fitness = fill(k);
        // The tags are written anew for each fill, because the sort before it left the records in
        // a different order.
        for (int k = 0; k < 59400; ++k)
            (*grid)[std::size_t(k)].stress_ratio = float(k + 1);
        std::vector<std::int32_t> generation_of_rank;
        sort_grid_points(*grid, &generation_of_rank);
        const std::vector<int> expected = plain_shell_sort(fitness);
        for (int k = 0; k < 59400; ++k) {
            // Tags count from 1 while the plain sort's order counts from 0, hence the subtraction.
            // The list filled by the sort also counts from 0 and must agree with where the records
            // really went.
            ASSERT_EQ(original(k + 1) - 1, expected[std::size_t(k)]) << k;
            ASSERT_EQ(generation_of_rank[std::size_t(k)], expected[std::size_t(k)]) << k;
        }
    }
}

} // namespace
} // namespace tarsel
