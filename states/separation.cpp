#include "states/separation.h"

#include "answer/stress_state.h"
#include "common/error.h"
#include "common/stop.h"
#include "common/threads.h"
#include "fast_fill/fast_fill.h"
#include "weight_functions.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <numbers>
#include <optional>

namespace tarsel::states {

namespace {

constexpr int most_states = 8;
// Candidates summed together: their sums (one for the gain of adding them
// and one per state for the loss of exchanging it) stay in the nearest
// caches while every datum's gains stream by.
constexpr std::size_t candidate_block = 2048;
// Data summed in 16 bits before the sums go to 32: a gain is at most 200.
constexpr std::size_t data_chunk = 256;

// What the current states give each datum: the best gain and the second,
// and whose the best is (-1 where none gains: the datum is not explained).
struct Standing {
    std::vector<std::uint8_t> best, second;
    std::vector<int> owner;
};

Standing standing_of(const CandidateScores& scores, const std::vector<int>& states)
{
    const std::size_t n = scores.data_count;
    Standing s{std::vector<std::uint8_t>(n, 0), std::vector<std::uint8_t>(n, 0), std::vector<int>(n, -1)};
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < states.size(); ++i) {
            const std::uint8_t g = std::uint8_t(scores.gain(std::size_t(states[i]), j));
            if (g > s.best[j]) {
                s.second[j] = s.best[j];
                s.best[j] = g;
                s.owner[j] = int(i);
            } else if (g > s.second[j]) {
                s.second[j] = g;
            }
        }
    return s;
}

GridSeparation separation_from(std::vector<int> states, const Standing& s)
{
    GridSeparation r;
    r.counts.assign(states.size(), 0);
    r.states = std::move(states);
    r.owner = s.owner;
    for (std::size_t j = 0; j < s.owner.size(); ++j) {
        r.gain += s.best[j];
        if (s.owner[j] >= 0)
            ++r.counts[std::size_t(s.owner[j])];
    }
    return r;
}

// For every candidate c: added[c], what adding it to the states gains, the
// sum over the data of max(0, g - best); and lost[i][c], what exchanging
// state i for it loses besides, the sum over i's own data of best -
// max(second, g) where that is positive: the part of their gain that i
// alone gave and c does not give back. Exchanging i for c gains added[c] -
// lost[i][c].
struct Exchanges {
    std::vector<std::int32_t> added;
    std::vector<std::vector<std::int32_t>> lost;
};

// max(0, a - b) without a branch, so that the loops over the candidates
// vectorise.
std::uint8_t less_by(std::uint8_t a, std::uint8_t b)
{
    return std::uint8_t(std::max(a, b) - b);
}

// One block of candidates over data j0 to j1, in 16-bit sums.
void add_chunk(const CandidateScores& scores, const Standing& s, std::size_t c0, std::size_t c1, std::size_t j0,
               std::size_t j1, bool with_losses, std::uint16_t* added, std::vector<std::uint16_t*>& lost)
{
    const std::size_t count = scores.candidates.size(), width = c1 - c0;
    const std::uint8_t limit = scores.limit;
    for (std::size_t j = j0; j < j1; ++j) {
        const std::uint8_t* const e = scores.entries.data() + j * count + c0;
        const std::uint8_t best = s.best[j], second = s.second[j];
        // A gain above best is an entry above limit + best; where that
        // passes the byte's range no candidate adds anything.
        if (int(limit) + best <= 255) {
            const std::uint8_t above = std::uint8_t(limit + best);
            for (std::size_t c = 0; c < width; ++c)
                added[c] = std::uint16_t(added[c] + less_by(e[c], above));
        }
        if (!with_losses || s.owner[j] < 0 || best == second)
            continue;
        std::uint16_t* const l = lost[std::size_t(s.owner[j])];
        for (std::size_t c = 0; c < width; ++c)
            l[c] = std::uint16_t(l[c] + less_by(best, std::max(less_by(e[c], limit), second)));
    }
}

Exchanges exchanges_of(const CandidateScores& scores, const Standing& s, std::size_t state_count, int threads,
                       const std::atomic<bool>* stop)
{
    const std::size_t count = scores.candidates.size(), n = scores.data_count;
    Exchanges x{std::vector<std::int32_t>(count, 0),
                std::vector<std::vector<std::int32_t>>(state_count, std::vector<std::int32_t>(count, 0))};
    const std::size_t blocks = (count + candidate_block - 1) / candidate_block;
    std::atomic<std::size_t> next{0};
    run_on_threads(thread_count(threads, blocks), [&](int) {
        std::vector<std::uint16_t> sums((state_count + 1) * candidate_block);
        std::vector<std::uint16_t*> lost(state_count);
        for (std::size_t i = 0; i < state_count; ++i)
            lost[i] = sums.data() + (i + 1) * candidate_block;
        for (std::size_t b; !stop_asked(stop) && (b = next.fetch_add(1)) < blocks;) {
            const std::size_t c0 = b * candidate_block, c1 = std::min(count, c0 + candidate_block);
            for (std::size_t j0 = 0; j0 < n; j0 += data_chunk) {
                std::fill(sums.begin(), sums.end(), std::uint16_t(0));
                add_chunk(scores, s, c0, c1, j0, std::min(n, j0 + data_chunk), state_count > 0, sums.data(), lost);
                for (std::size_t c = c0; c < c1; ++c)
                    x.added[c] += sums[c - c0];
                for (std::size_t i = 0; i < state_count; ++i)
                    for (std::size_t c = c0; c < c1; ++c)
                        x.lost[i][c] += lost[i][c - c0];
            }
        }
    });
    stop_if_asked(stop);
    return x;
}

bool among(const std::vector<int>& states, int c)
{
    return std::find(states.begin(), states.end(), c) != states.end();
}

// The candidate whose addition gains most (on a tie the later one: the
// candidates come in rank order, the best last); -1 when none is left.
int best_addition(const Exchanges& x, const std::vector<int>& states)
{
    int best = -1;
    for (int c = int(x.added.size()) - 1; c >= 0; --c)
        if (!among(states, c) && (best < 0 || x.added[std::size_t(c)] > x.added[std::size_t(best)]))
            best = c;
    return best;
}

// Leading candidates, each distinct from those before it (as the
// refinement's starts are), by what each alone gains.
std::vector<int> leading_distinct(const CandidateScores& scores, const Exchanges& alone, int count)
{
    const auto better = [&](int a, int b) {
        const std::int32_t ga = alone.added[std::size_t(a)], gb = alone.added[std::size_t(b)];
        return ga > gb || (ga == gb && a > b);
    };
    std::vector<int> leading;
    // Each next one the best of those distinct from all taken: count passes.
    while (int(leading.size()) < count) {
        int next = -1;
        for (int c = 0; c < int(alone.added.size()); ++c) {
            if ((next >= 0 && !better(c, next)) || among(leading, c))
                continue;
            const answer::StressState st = answer::state_of(scores.candidates[std::size_t(c)]);
            bool apart = true;
            for (const int t : leading)
                apart = apart && distinct(st, answer::state_of(scores.candidates[std::size_t(t)]));
            if (apart)
                next = c;
        }
        if (next < 0)
            break;
        leading.push_back(next);
    }
    return leading;
}

void check(const CandidateScores& scores, int state_count)
{
    if (state_count < 1 || state_count > most_states || std::size_t(state_count) > scores.candidates.size())
        throw Error("separate_on_grid: 1 to 8 states, and no more than the candidates");
    if (scores.entries.size() != scores.candidates.size() * scores.data_count)
        throw Error("separate_on_grid: the scores of every candidate for every datum");
}

// The states, with the best additions up to state_count.
std::vector<int> built_up(const CandidateScores& scores, std::vector<int> states, int state_count,
                          const SearchOptions& options)
{
    while (int(states.size()) < state_count) {
        const Exchanges x = exchanges_of(scores, standing_of(scores, states), 0, options.threads, options.stop);
        const int c = best_addition(x, states);
        if (c < 0)
            break;
        states.push_back(c);
    }
    return states;
}

// The fast fill's lookup of each weight function, found once: the null sets
// are scored again and again.
const WeightLookup& lookup_of(int weight_number)
{
    static std::mutex guard;
    static std::array<std::optional<WeightLookup>, weight_function_count> lookups;
    const std::lock_guard<std::mutex> lock(guard);
    std::optional<WeightLookup>& l = lookups[std::size_t(weight_number - 1)];
    if (!l)
        l = look_up_weight(weight_function(weight_number));
    return *l;
}

} // namespace

std::int8_t limit_entry(int weight_number, double misfit_limit)
{
    const DoubleWeightFunction w = weight_function_in_double(weight_number);
    if (!w)
        throw Error("limit_entry: a weight function 1 to 4");
    return fitness_entry(w(std::clamp(misfit_limit, 0.0, 180.0) * std::numbers::pi / 180.0));
}

void score_candidates(CandidateScores& scores, std::vector<StressGridPoint> candidates, const FaultSlipData& data,
                      int weight_number, double misfit_limit, int threads, const std::atomic<bool>* stop)
{
    const WeightFunction w = weight_function(weight_number);
    if (!w || candidates.empty())
        throw Error("score_candidates: a weight function 1 to 4 and at least one candidate");
    scores.limit = std::uint8_t(limit_entry(weight_number, misfit_limit) + fill_entry_offset);
    scores.stored_offset = fill_entry_offset;
    scores.data_count = data.size();
    scores.entries.resize(candidates.size() * data.size());
    scores.candidates = std::move(candidates);
    if (data.empty())
        return;
    FastFitnessOptions options;
    options.threads = threads;
    options.lookup = &lookup_of(weight_number);
    options.stop = stop;
    // The entries are written as signed bytes, then raised in place.
    std::int8_t* const entries = reinterpret_cast<std::int8_t*>(scores.entries.data());
    estimate_fitness_fast(scores.candidates.data(), scores.candidates.size(), data, w, entries,
                          scores.candidates.size(), options);
    const std::size_t total = scores.entries.size();
    for (std::size_t k = 0; k < total; ++k)
        scores.entries[k] = std::uint8_t(int(entries[k]) + fill_entry_offset);
}

CandidateScores score_candidates(std::vector<StressGridPoint> candidates, const FaultSlipData& data, int weight_number,
                                 double misfit_limit, int threads, const std::atomic<bool>* stop)
{
    CandidateScores scores;
    score_candidates(scores, std::move(candidates), data, weight_number, misfit_limit, threads, stop);
    return scores;
}

namespace {

// The count candidates of the highest value (the later on a tie).
void add_leading(std::vector<int>& pool, const std::vector<std::int64_t>& value, int count)
{
    std::vector<int> order(value.size());
    for (std::size_t c = 0; c < order.size(); ++c)
        order[c] = int(c);
    const std::size_t n = std::min(order.size(), std::size_t(std::max(count, 0)));
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(n), order.end(), [&](int a, int b) {
        return value[std::size_t(a)] > value[std::size_t(b)] ||
               (value[std::size_t(a)] == value[std::size_t(b)] && a > b);
    });
    pool.insert(pool.end(), order.begin(), order.begin() + std::ptrdiff_t(n));
}

} // namespace

std::vector<int> search_pool(const CandidateScores& scores, const GridSeparation& from, int additions,
                             int exchanges_per_state, int spread, int threads, const std::atomic<bool>* stop)
{
    const Exchanges x = exchanges_of(scores, standing_of(scores, from.states), from.states.size(), threads, stop);
    std::vector<int> pool = from.states;
    add_leading(pool, std::vector<std::int64_t>(x.added.begin(), x.added.end()), additions);
    for (std::size_t i = 0; i < from.states.size(); ++i) {
        std::vector<std::int64_t> exchange(x.added.size());
        for (std::size_t c = 0; c < exchange.size(); ++c)
            exchange[c] = std::int64_t(x.added[c]) - x.lost[i][c];
        add_leading(pool, exchange, exchanges_per_state);
    }
    for (int c = 0; spread > 0 && c < int(scores.candidates.size()); c += spread)
        pool.push_back(c);
    std::sort(pool.begin(), pool.end());
    pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
    return pool;
}

CandidateScores scores_of(const CandidateScores& scores, const std::vector<int>& pool)
{
    CandidateScores s;
    s.data_count = scores.data_count;
    s.limit = scores.limit;
    s.stored_offset = scores.stored_offset;
    for (const int c : pool)
        s.candidates.push_back(scores.candidates[std::size_t(c)]);
    s.entries.resize(pool.size() * s.data_count);
    for (std::size_t j = 0; j < s.data_count; ++j)
        for (std::size_t p = 0; p < pool.size(); ++p)
            s.entries[p + j * pool.size()] = scores.entries[std::size_t(pool[p]) + j * scores.candidates.size()];
    return s;
}

GridSeparation separation_of(const CandidateScores& scores, std::vector<int> states)
{
    const Standing s = standing_of(scores, states);
    return separation_from(std::move(states), s);
}

GridSeparation improved(const CandidateScores& scores, std::vector<int> states, const SearchOptions& options)
{
    check(scores, int(states.size()));
    Standing s = standing_of(scores, states);
    for (int exchange = 0; exchange < options.most_exchanges; ++exchange) {
        const Exchanges x = exchanges_of(scores, s, states.size(), options.threads, options.stop);
        std::int64_t best_gain = 0;
        int best_state = -1, best_candidate = -1;
        for (std::size_t i = 0; i < states.size(); ++i)
            for (int c = int(x.added.size()) - 1; c >= 0; --c) {
                const std::int64_t g = std::int64_t(x.added[std::size_t(c)]) - x.lost[i][std::size_t(c)];
                if (g > best_gain && !among(states, c)) {
                    best_gain = g;
                    best_state = int(i);
                    best_candidate = c;
                }
            }
        if (best_state < 0)
            break;
        states[std::size_t(best_state)] = best_candidate;
        s = standing_of(scores, states);
    }
    return separation_from(std::move(states), s);
}

GridSeparation separate_on_grid(const CandidateScores& scores, int state_count, const SearchOptions& options,
                                const GridSeparation* fewer)
{
    check(scores, state_count);
    const Exchanges alone = exchanges_of(scores, standing_of(scores, {}), 0, options.threads, options.stop);
    std::vector<std::vector<int>> starts;
    for (const int first : leading_distinct(scores, alone, std::max(1, options.starts)))
        starts.push_back({first});
    if (fewer && int(fewer->states.size()) < state_count)
        starts.push_back(fewer->states);
    GridSeparation best;
    bool any = false;
    for (std::vector<int>& start : starts) {
        GridSeparation r = improved(scores, built_up(scores, std::move(start), state_count, options), options);
        if (!any || r.gain > best.gain) {
            best = std::move(r);
            any = true;
        }
    }
    return best;
}

} // namespace tarsel::states
