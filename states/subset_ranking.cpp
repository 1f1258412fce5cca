#include "states/subset_ranking.h"

#include "common/error.h"
#include "common/threads.h"
#include "ranking.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <sstream>
#include <unordered_map>

namespace tarsel::states {

namespace {

// A point's place in the grid: its angles and ratio (the fitness aside).
constexpr std::size_t key_bytes = offsetof(StressGridPoint, fitness);

// The key's bytes hashed (FNV-1a over its words): distinct for the grid's
// points, and any two points matched by it are compared whole.
std::uint64_t key_hash(const StressGridPoint& p)
{
    std::uint32_t words[key_bytes / 4];
    std::memcpy(words, &p, key_bytes);
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint32_t w : words)
        h = (h ^ w) * 1099511628211ull;
    return h;
}

bool same_key(const StressGridPoint& a, const StressGridPoint& b)
{
    return std::memcmp(&a, &b, key_bytes) == 0;
}

// The grid as made and its points by their keys' hashes, made once: the
// same in every run.
struct GridAsMade {
    StressGrid grid;
    std::unordered_map<std::uint64_t, int> by_key;
};

const GridAsMade& grid_as_made()
{
    static const std::unique_ptr<GridAsMade> made = [] {
        auto m = std::make_unique<GridAsMade>();
        std::ostringstream unused;
        build_stress_grid(m->grid, unused);
        fill_grid_tensors(m->grid);
        m->by_key.reserve(m->grid.size());
        for (std::size_t g = 0; g < m->grid.size(); ++g)
            m->by_key.emplace(key_hash(m->grid[g]), int(g));
        return m;
    }();
    return *made;
}

// Candidates summed together over every datum: their sums stay in the
// nearest caches while the rows stream by.
constexpr std::size_t sum_block = 4096;

} // namespace

MadeGrid made_grid_of(const CandidateScores& scores)
{
    MadeGrid made;
    if (scores.candidates.size() != std::size_t(grid_point_count) || scores.stored_offset != fill_entry_offset)
        return made;
    const GridAsMade& as_made = grid_as_made();
    if (as_made.by_key.size() != as_made.grid.size())
        return made;
    std::vector<int> candidate_of_point(as_made.grid.size(), -1);
    for (std::size_t c = 0; c < scores.candidates.size(); ++c) {
        const auto g = as_made.by_key.find(key_hash(scores.candidates[c]));
        if (g == as_made.by_key.end() || !same_key(as_made.grid[std::size_t(g->second)], scores.candidates[c]) ||
            candidate_of_point[std::size_t(g->second)] >= 0)
            return made;
        candidate_of_point[std::size_t(g->second)] = int(c);
    }
    made.grid = &as_made.grid;
    made.candidate_of_point = std::move(candidate_of_point);
    return made;
}

SubsetRanking ranked_for(const CandidateScores& scores, const MadeGrid& made, const std::vector<std::size_t>& places,
                         int threads)
{
    if (!made.grid)
        throw Error("ranked_for: the scores of the whole grid");
    for (const std::size_t j : places)
        if (j >= scores.data_count)
            throw Error("ranked_for: a datum of the scores");
    // The fill's sums: each candidate's entries over the data, in 32 bits.
    const std::size_t count = scores.candidates.size();
    std::vector<std::int32_t> sums(count, 0);
    const std::size_t blocks = (count + sum_block - 1) / sum_block;
    std::atomic<std::size_t> next{0};
    run_on_threads(thread_count(threads, blocks), [&](int) {
        for (std::size_t b; (b = next.fetch_add(1)) < blocks;) {
            const std::size_t c0 = b * sum_block, c1 = std::min(count, c0 + sum_block);
            std::int32_t* const s = sums.data();
            for (const std::size_t j : places) {
                const std::uint8_t* const e = scores.entries.data() + j * count;
                for (std::size_t c = c0; c < c1; ++c)
                    s[c] += std::int32_t(e[c]) - fill_entry_offset;
            }
        }
    });
    SubsetRanking r;
    r.ranked = std::make_unique<StressGrid>(*made.grid);
    for (std::size_t g = 0; g < r.ranked->size(); ++g)
        (*r.ranked)[g].fitness = sums[std::size_t(made.candidate_of_point[g])];
    r.generation_of_rank = rank_order(*r.ranked);
    put_in_rank_order(*r.ranked, r.generation_of_rank);
    shift_fitness(*r.ranked);
    return r;
}

} // namespace tarsel::states
