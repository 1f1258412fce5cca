/*
 * Decides whether the data that one stress state leaves unexplained call for a second. Data beyond
 * the misfit limit are thinned to an even sample and scored against the whole grid, and the
 * resulting table serves twice: to pick a pool of candidates, then to give the data's own best
 * gain within that pool. Each simulated set is scored over the same pool, so the gains compared
 * are maxima over the same candidates. The verdict starts as false and each early return leaves it
 * so, with the figures found up to then; it turns true only after the last simulated set has
 * gained less.
 */
#include "states/two_state_check.h"

#include "common/error.h"
#include "states/separation.h"
#include "states/simulation.h"
#include "states/states.h"

#include <algorithm>

namespace tarsel::states {

namespace {

struct Best {
    std::int64_t gain = 0;
    std::size_t explains = 0;
};

// Each candidate's gain on the data scored (at most check_most_data of
// them: no sum leaves 32 bits).
std::vector<std::uint32_t> gains_of(const CandidateScores& scores)
{
    const std::size_t count = scores.candidates.size();
    std::vector<std::uint32_t> sums(count, 0);
    for (std::size_t j = 0; j < scores.data_count; ++j) {
        // Entries lie datum by datum: row j holds one byte for each candidate, so the inner loop
        // runs over adjacent memory.
        const std::uint8_t* const e = scores.entries.data() + j * count;
        // Taking the larger of entry and limit first makes the subtraction stop at zero: with a
        // limit of 100, an entry of 130 adds 30 and one of 90 adds nothing.
        const std::uint8_t limit = scores.limit;
        for (std::size_t c = 0; c < count; ++c)
            sums[c] += std::uint8_t(std::max(e[c], limit) - limit);
    }
    return sums;
}

// The candidate that gains most on the data scored, and how many it explains.
Best best_candidate(const CandidateScores& scores)
{
    const std::vector<std::uint32_t> sums = gains_of(scores);
    // Among equal sums the first candidate wins. There must be at least one candidate, as sums[c]
    // is read next.
    const std::size_t c = std::size_t(std::max_element(sums.begin(), sums.end()) - sums.begin());
    Best b{sums[c], 0};
    for (std::size_t j = 0; j < scores.data_count; ++j)
        b.explains += scores.gain(c, j) > 0;
    return b;
}

} // namespace

TwoStateCheck two_state_check(const answer::Answer& one, const FaultSlipData& data, const StressGrid& ranked,
                              const answer::Options& options)
{
    if (one.data.size() != data.size())
        throw Error("two_state_check: the answer of these data");
    TwoStateCheck check;
    // Indices into data, in ascending order; they rely on one.data running parallel to data.
    std::vector<std::size_t> beyond;
    for (std::size_t j = 0; j < data.size(); ++j)
        if (one.data[j].beyond_limit)
            beyond.push_back(j);
    check.unexplained = beyond.size();
    if (beyond.size() < std::size_t(least_state_data))
        return check;
    FaultSlipData scored;
    const std::size_t count = std::min(beyond.size(), check_most_data);
    // With 500 data beyond the limit and 200 drawn, i = 1 takes beyond[2], i = 3 takes beyond[7]
    // and i = 199 takes beyond[497]. With 200 or fewer the index is i itself, so all are taken.
    for (std::size_t i = 0; i < count; ++i)
        scored.push_back(data[beyond[i * beyond.size() / count]]);
    const std::vector<StressGridPoint> grid(ranked.begin(), ranked.end());
    const CandidateScores all =
        score_candidates(grid, scored, options.weight_number, options.misfit_limit, options.threads);
    // The data and the simulated sets scored alike, over the leading
    // candidates of the data and an even spread of the grid.
    std::vector<int> pool;
    const std::vector<std::uint32_t> sums = gains_of(all);
    std::vector<int> order(sums.size());
    for (std::size_t c = 0; c < order.size(); ++c)
        order[c] = int(c);
    // Only the first check_leading places are put in order, which needs a grid of at least that
    // many points.
    std::partial_sort(order.begin(), order.begin() + check_leading, order.end(),
                      [&](int a, int b) { return sums[std::size_t(a)] > sums[std::size_t(b)]; });
    pool.assign(order.begin(), order.begin() + check_leading);
    for (int c = 0; c < grid_point_count; c += check_spread)
        pool.push_back(c);
    // unique drops only neighbouring repeats, so the sort must come first; a leading candidate
    // whose index is a multiple of check_spread is in the pool twice.
    std::sort(pool.begin(), pool.end());
    pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
    std::vector<StressGridPoint> candidates;
    for (const int c : pool)
        candidates.push_back(grid[std::size_t(c)]);
    CandidateScores scores = scores_of(all, pool);
    const Best real = best_candidate(scores);
    // The real figures are copied out here because the loop below refills scores with each
    // simulated set.
    check.gain = real.gain;
    check.second_explains = real.explains;
    if (real.explains < std::size_t(least_state_data))
        return check;
    const std::vector<answer::StressState> states{one.best.state};
    const std::vector<int> nearest = nearest_states(scored, states);
    for (int s = 0; s < check_simulations; ++s) {
        const FaultSlipData null_set = simulated_data(scored, states, nearest, options.seed, 0xC4EC4u + unsigned(s));
        score_candidates(scores, candidates, null_set, options.weight_number, options.misfit_limit, options.threads);
        check.simulated.push_back(best_candidate(scores).gain);
        // A tie counts against the second state. One such set settles the matter, so simulated may
        // hold fewer than check_simulations gains.
        if (check.simulated.back() >= check.gain)
            return check;
    }
    check.two_better = true;
    return check;
}

} // namespace tarsel::states
