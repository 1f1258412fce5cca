#include "states/states.h"

#include "answer/misfit.h"
#include "answer/refine.h"
#include "answer/resampling.h"
#include "common/error.h"
#include "common/threads.h"
#include "inversion.h"
#include "states/simulation.h"
#include "states/subset_ranking.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>

namespace tarsel::states {

using answer::StressState;

namespace {

// The pool of candidates the test searches (separation.h, search_pool).
constexpr int pool_additions = 1024, pool_exchanges = 512, pool_spread = 32, pool_most_data = 500;
// The refinement's starts in each round of the settling and for the null
// model of the test; each state's answer refines it again from the
// answer's own count.
constexpr int settling_starts = 3;

void check(const answer::Inversion& inversion, const answer::Options& options, const StatesOptions& states)
{
    if (!inversion.data || !inversion.ranked || inversion.data->empty())
        throw Error("answer_states: the data and the ranked grid are needed");
    answer::double_weight_function(options.weight_number);
    if (states.states < 0 || states.states > most_states || states.simulations < 1 || states.first_simulations < 2 ||
        states.search_starts < 1 || states.most_searched_data < 100)
        throw Error("answer_states: 0 (chosen by the data) to 5 states, one simulation or more, two first ones or "
                    "more, one start or more and at least 100 data searched");
}

FaultSlipData subset_of(const FaultSlipData& data, const std::vector<std::size_t>& places)
{
    FaultSlipData subset;
    subset.reserve(places.size());
    for (const std::size_t j : places)
        subset.push_back(data[j]);
    return subset;
}

// The data the search runs on: all of them, or most evenly drawn.
std::vector<std::size_t> searched_places(std::size_t n, int most)
{
    const std::size_t count = std::min(n, std::size_t(most));
    std::vector<std::size_t> places(count);
    for (std::size_t i = 0; i < count; ++i)
        places[i] = i * n / count;
    return places;
}

std::vector<StressGridPoint> grid_candidates(const StressGrid& ranked)
{
    return {ranked.begin(), ranked.end()};
}

// Where a state's own ranking comes from: the separation's scores, when
// they hold the data ranked and the whole grid, summed again for those data
// (subset_ranking.h); otherwise a fill of their own. The two rank alike.
struct Rankings {
    const CandidateScores* scores = nullptr; // of the data places index
    MadeGrid made;
};

Rankings rankings_of(const CandidateScores& scores)
{
    return {&scores, made_grid_of(scores)};
}

// The state refined on the data at places, as the answer refines one, from
// the refinement's own count of starts (0) or from as many as given: the
// rounds of the settling need only find where their data went.
StressState refined_on(const FaultSlipData& data, const std::vector<std::size_t>& places, const Rankings& rankings,
                       const answer::Options& options, int threads, int starts = 0)
{
    const FaultSlipData own = subset_of(data, places);
    answer::RefinementTolerances tolerances;
    tolerances.starts = starts;
    const auto refined = [&](const StressGrid& ranked) {
        return answer::refine(ranked, answer::plane_slips_of(own),
                              answer::double_weight_function(options.weight_number), threads, tolerances, options.stop)
            .state;
    };
    if (rankings.made.grid)
        return refined(*ranked_for(*rankings.scores, rankings.made, places, threads).ranked);
    return refined(*rank_data(own, options.weight_number, FitnessFill::fast, false, options.stop).ranked);
}

// Each state refined on its own data (members[i]) as refined_on refines
// it, the states side by side: the refinement's last search runs on one
// thread, so that two states refine in the time of one.
std::vector<StressState> refined_each(const FaultSlipData& data, const std::vector<std::vector<std::size_t>>& members,
                                      const Rankings& rankings, const answer::Options& options, int starts)
{
    std::vector<StressState> refined(members.size());
    const int side_by_side = thread_count(options.threads, members.size());
    const int each = std::max(1, thread_count(options.threads) / side_by_side);
    std::atomic<std::size_t> next{0};
    run_on_threads(side_by_side, [&](int) {
        for (std::size_t i; (i = next.fetch_add(1)) < members.size();)
            refined[i] = refined_on(data, members[i], rankings, options, each, starts);
    });
    return refined;
}

std::vector<StressState> grid_states(const CandidateScores& scores, const GridSeparation& separation)
{
    std::vector<StressState> states;
    for (const int c : separation.states)
        states.push_back(answer::state_of(scores.candidates[std::size_t(c)]));
    return states;
}

// Each datum's state: the nearest within the limit (degrees), -1 for none.
std::vector<int> within_limit(const std::vector<answer::PlaneSlip>& planes, const std::vector<StressState>& states,
                              double limit)
{
    const double limit_radians = limit * std::numbers::pi / 180.0;
    Nearest nearest = nearest_of(planes, states);
    for (std::size_t j = 0; j < planes.size(); ++j)
        if (nearest.misfit[j] > limit_radians)
            nearest.state[j] = -1;
    return nearest.state;
}

std::vector<std::vector<std::size_t>> members_of(const std::vector<int>& owner, std::size_t state_count)
{
    std::vector<std::vector<std::size_t>> members(state_count);
    for (std::size_t j = 0; j < owner.size(); ++j)
        if (owner[j] >= 0)
            members[std::size_t(owner[j])].push_back(j);
    return members;
}

// The grid's K states refined on their own data, each datum given again to
// the refined state it fits best, until none moves. A state left with fewer
// than 4 data (a reduced tensor's unknowns) is dropped.
struct Settled {
    std::vector<std::vector<std::size_t>> members;
    int rounds = 0;
};

Settled settled(const FaultSlipData& data, std::vector<StressState> states, const Rankings& rankings,
                const answer::Options& options)
{
    Settled s;
    const std::vector<answer::PlaneSlip> planes = answer::plane_slips_of(data);
    std::vector<int> owner = within_limit(planes, states, options.misfit_limit);
    for (s.rounds = 1; s.rounds <= refinement_rounds; ++s.rounds) {
        std::vector<std::vector<std::size_t>> members = members_of(owner, states.size());
        members.erase(std::remove_if(members.begin(), members.end(),
                                     [](const std::vector<std::size_t>& m) { return m.size() < 4; }),
                      members.end());
        states = refined_each(data, members, rankings, options, settling_starts);
        const std::vector<int> moved = within_limit(planes, states, options.misfit_limit);
        const bool same = moved == owner;
        owner = moved;
        if (same)
            break;
    }
    s.rounds = std::min(s.rounds, refinement_rounds);
    s.members = members_of(owner, states.size());
    s.members.erase(std::remove_if(s.members.begin(), s.members.end(),
                                   [](const std::vector<std::size_t>& m) { return m.size() < 4; }),
                    s.members.end());
    return s;
}

// A state's own data, its ranked grid and the rows its resamples score.
struct StateRanking {
    FaultSlipData data;
    std::unique_ptr<StressGrid> ranked;
    answer::LeadingCandidates leading;
};

// Ranked from the scores, the rows are left to with_leading.
StateRanking state_ranking(const FaultSlipData& data, const std::vector<std::size_t>& places, const Rankings& rankings,
                           const answer::Options& options)
{
    StateRanking r{subset_of(data, places), nullptr, {}};
    if (rankings.made.grid) {
        r.ranked = ranked_for(*rankings.scores, rankings.made, places, options.threads).ranked;
        return r;
    }
    RankedRun run = rank_data(r.data, options.weight_number, FitnessFill::fast, options.resamples > 0, options.stop);
    if (options.resamples > 0)
        r.leading = answer::leading_candidates(run.table.data(), r.data.size(), run.ranking.generation_of_rank,
                                               answer::leading_candidate_count(r.data.size()), options.threads);
    r.ranked = std::move(run.own_grid);
    return r;
}

// The rows of a state ranked from the scores, scored afresh as the command
// line scores them (the fill's own entries, those of the scores), once the
// scores are gone.
void with_leading(StateRanking& r, const answer::Options& options)
{
    if (options.resamples > 0)
        r.leading = answer::score_leading_candidates(*r.ranked, r.data, options.weight_number,
                                                     answer::leading_candidate_count(r.data.size()), options.threads,
                                                     options.stop);
}

answer::Answer answer_on(const StateRanking& r, const answer::Options& options)
{
    const answer::Inversion inversion{&r.data, r.ranked.get(), options.resamples > 0 ? &r.leading : nullptr};
    return answer::answer_question(inversion, options);
}

// Each state answered on its own data. Ranked from the scores, all the
// states are ranked first and the scores (59400 bytes a datum) released
// before the rows of their resamples are made; with fills of their own,
// one at a time.
std::vector<answer::Answer> answers_on(const FaultSlipData& data, const std::vector<std::vector<std::size_t>>& members,
                                       Rankings& rankings, CandidateScores& scores, const answer::Options& options)
{
    std::vector<answer::Answer> answers;
    if (rankings.made.grid) {
        std::vector<StateRanking> ranked;
        for (const std::vector<std::size_t>& m : members)
            ranked.push_back(state_ranking(data, m, rankings, options));
        rankings = Rankings{};
        scores = CandidateScores{};
        for (StateRanking& r : ranked) {
            with_leading(r, options);
            answers.push_back(answer_on(r, options));
            r = StateRanking{};
        }
        return answers;
    }
    for (const std::vector<std::size_t>& m : members)
        answers.push_back(answer_on(state_ranking(data, m, rankings, options), options));
    return answers;
}

// Candidate places of pool, from those of the grid (all in pool).
std::vector<int> places_in(const std::vector<int>& pool, const std::vector<int>& states)
{
    std::vector<int> places;
    for (const int c : states)
        places.push_back(int(std::lower_bound(pool.begin(), pool.end(), c) - pool.begin()));
    return places;
}

// The pool of candidates the data and the null sets are searched over
// alike: about a tenth of the grid, where a further state or an exchange
// goes first, and an even spread of the rest, chosen on a null set of its
// own (of at most pool_most_data data), so that it favours neither the
// data nor the null sets they are set against.
std::vector<int> null_pool(const FaultSlipData& searched, const std::vector<StressGridPoint>& grid,
                           const std::vector<StressState>& states, const std::vector<int>& nearest,
                           const std::vector<int>& grid_states, const answer::Options& options)
{
    const std::uint64_t stream = std::uint64_t(grid_states.size()) << 32 | 0xFFFFFFFFu;
    const FaultSlipData null_set = simulated_data(searched, states, nearest, options.seed, stream);
    const CandidateScores s =
        score_candidates(grid, subset_of(null_set, searched_places(null_set.size(), pool_most_data)),
                         options.weight_number, options.misfit_limit, options.threads, options.stop);
    std::vector<int> pool = search_pool(s, separation_of(s, grid_states), pool_additions, pool_exchanges, pool_spread,
                                        options.threads, options.stop);
    const std::vector<int> alone =
        search_pool(s, GridSeparation{}, pool_additions, 0, 0, options.threads, options.stop);
    pool.insert(pool.end(), alone.begin(), alone.end());
    std::sort(pool.begin(), pool.end());
    pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
    return pool;
}

// Whether the data's gain stands more than far_above_spread standard
// deviations above the mean of the null sets' gains so far.
bool far_above(const FurtherStateTest& test)
{
    const double n = double(test.simulated.size());
    double mean = 0.0, square = 0.0;
    for (const std::int64_t g : test.simulated)
        mean += double(g) / n;
    for (const std::int64_t g : test.simulated)
        square += (double(g) - mean) * (double(g) - mean) / (n - 1.0);
    return double(test.gain) > mean + far_above_spread * std::sqrt(square);
}

// The further state's gain on null sets made from the K states' answer,
// until one gains as much as the data's (the test then fails).
FurtherStateTest further_state_test(const FaultSlipData& searched, const CandidateScores& scores,
                                    const Rankings& rankings, const GridSeparation& fewer, const GridSeparation& more,
                                    const answer::Options& options, const StatesOptions& states_options)
{
    FurtherStateTest test;
    test.states = int(fewer.states.size());
    test.gain = more.gain - fewer.gain;
    test.fewest_data = *std::min_element(more.counts.begin(), more.counts.end());
    if (test.fewest_data < least_state_data || test.gain <= 0)
        return test;
    // The null model: the K grid states refined on their own data, from as
    // few starts as in the settling.
    const std::vector<std::vector<std::size_t>> members = members_of(fewer.owner, fewer.states.size());
    std::vector<StressState> states = grid_states(scores, fewer);
    std::vector<std::vector<std::size_t>> refined_members;
    for (const std::vector<std::size_t>& m : members)
        if (m.size() >= 4)
            refined_members.push_back(m);
    const std::vector<StressState> refined =
        refined_each(searched, refined_members, rankings, options, settling_starts);
    for (std::size_t i = 0, r = 0; i < members.size(); ++i)
        if (members[i].size() >= 4)
            states[i] = refined[r++];
    const std::vector<int> nearest = nearest_states(searched, states);
    // The data and the null sets searched alike: from the K states, and
    // from the leading candidate alone.
    SearchOptions search;
    search.starts = 1;
    search.threads = options.threads;
    search.stop = options.stop;
    const std::vector<int> pool = null_pool(searched, scores.candidates, states, nearest, fewer.states, options);
    const std::vector<int> from = places_in(pool, fewer.states);
    const auto further_gain = [&](const CandidateScores& s) {
        const GridSeparation k = improved(s, from, search);
        return separate_on_grid(s, test.states + 1, search, &k).gain - k.gain;
    };
    test.gain = further_gain(scores_of(scores, pool));
    if (test.gain <= 0)
        return test;
    std::vector<StressGridPoint> pool_points;
    for (const int c : pool)
        pool_points.push_back(scores.candidates[std::size_t(c)]);
    CandidateScores null_scores;
    for (int s = 0; s < states_options.simulations; ++s) {
        const FaultSlipData null_set =
            simulated_data(searched, states, nearest, options.seed, std::uint64_t(test.states) << 32 | unsigned(s));
        score_candidates(null_scores, pool_points, null_set, options.weight_number, options.misfit_limit,
                         options.threads, options.stop);
        test.simulated.push_back(further_gain(null_scores));
        if (double(test.simulated.back()) * least_gain_ratio >= double(test.gain))
            return test;
        if (int(test.simulated.size()) == states_options.first_simulations && far_above(test))
            break;
    }
    test.passed = true;
    return test;
}

// The best K states over the whole grid from the best K - 1: searched over
// the pool of the candidates that matter to them and the leading ones
// alone (separation.h, search_pool), then exchanged over the whole grid
// while that gains.
GridSeparation with_further_state(const CandidateScores& scores, int count, const GridSeparation& fewer,
                                  const SearchOptions& search)
{
    std::vector<int> pool =
        search_pool(scores, fewer, pool_additions, pool_exchanges, pool_spread, search.threads, search.stop);
    const std::vector<int> alone =
        search_pool(scores, GridSeparation{}, pool_additions, 0, 0, search.threads, search.stop);
    pool.insert(pool.end(), alone.begin(), alone.end());
    std::sort(pool.begin(), pool.end());
    pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
    const CandidateScores in_pool = scores_of(scores, pool);
    const GridSeparation from = separation_of(in_pool, places_in(pool, fewer.states));
    std::vector<int> states = separate_on_grid(in_pool, count, search, &from).states;
    for (int& c : states)
        c = pool[std::size_t(c)];
    return improved(scores, states, search);
}

// The separation on the grid with K states, asked for or chosen by the data.
GridSeparation grid_separation(const FaultSlipData& searched, const CandidateScores& scores, const Rankings& rankings,
                               const answer::Options& options, const StatesOptions& states_options,
                               std::vector<FurtherStateTest>& tests)
{
    SearchOptions search;
    search.starts = states_options.search_starts;
    search.threads = options.threads;
    search.stop = options.stop;
    // One state is the candidate that gains most alone.
    SearchOptions one = search;
    one.starts = 1;
    GridSeparation k = separate_on_grid(scores, 1, one);
    const int asked = states_options.states;
    for (int count = 2; count <= (asked ? asked : most_states); ++count) {
        GridSeparation more = with_further_state(scores, count, k, search);
        if (!asked) {
            tests.push_back(further_state_test(searched, scores, rankings, k, more, options, states_options));
            if (!tests.back().passed)
                break;
        }
        k = std::move(more);
    }
    return k;
}

// The states in the answer's order: the most data first.
void put_in_order(StatesAnswer& a)
{
    std::vector<std::size_t> order(a.states.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return a.members[x].size() > a.members[y].size(); });
    std::vector<answer::Answer> states;
    std::vector<std::vector<std::size_t>> members;
    for (const std::size_t i : order) {
        states.push_back(std::move(a.states[i]));
        members.push_back(std::move(a.members[i]));
    }
    a.states = std::move(states);
    a.members = std::move(members);
}

// Each datum's state, the data no state explains.
void add_data_states(StatesAnswer& a, std::size_t n)
{
    a.data.assign(n, DatumState{});
    for (std::size_t i = 0; i < a.members.size(); ++i)
        for (const std::size_t j : a.members[i])
            a.data[j].state = int(i) + 1;
    for (std::size_t j = 0; j < n; ++j)
        if (a.data[j].state == 0)
            a.not_explained.push_back(j);
}

// How often the resamples' bests, taken together, give each datum its state.
void add_memberships(StatesAnswer& a, const FaultSlipData& data, double limit, int threads)
{
    std::size_t resamples = a.states.front().resampled.size();
    for (const answer::Answer& s : a.states)
        resamples = std::min(resamples, s.resampled.size());
    if (resamples == 0)
        return;
    const std::vector<answer::PlaneSlip> planes = answer::plane_slips_of(data);
    std::vector<std::vector<std::uint32_t>> same(std::size_t(thread_count(threads)),
                                                 std::vector<std::uint32_t>(data.size(), 0));
    std::atomic<std::size_t> next{0};
    run_on_threads(int(same.size()), [&](int thread) {
        std::vector<std::uint32_t>& count = same[std::size_t(thread)];
        for (std::size_t r; (r = next.fetch_add(1)) < resamples;) {
            std::vector<StressState> states;
            for (const answer::Answer& s : a.states)
                states.push_back(s.resampled[r]);
            const std::vector<int> owner = within_limit(planes, states, limit);
            for (std::size_t j = 0; j < data.size(); ++j)
                count[j] += owner[j] + 1 == a.data[j].state;
        }
    });
    for (std::size_t j = 0; j < data.size(); ++j) {
        std::uint64_t total = 0;
        for (const std::vector<std::uint32_t>& count : same)
            total += count[j];
        a.data[j].membership = double(total) / double(resamples);
    }
}

// One state: the answer on all the data.
StatesAnswer one_state(const answer::Inversion& inversion, const answer::Options& options)
{
    StatesAnswer a;
    a.states.push_back(answer::answer_question(inversion, options));
    a.members.emplace_back();
    for (std::size_t j = 0; j < inversion.data->size(); ++j) {
        const answer::DatumAnswer& d = a.states.front().data[j];
        if (!d.beyond_limit && !d.fit.no_shear)
            a.members.front().push_back(j);
    }
    return a;
}

} // namespace

StatesAnswer answer_states(const answer::Inversion& inversion, const answer::Options& options,
                           const StatesOptions& states_options)
{
    check(inversion, options, states_options);
    const FaultSlipData& data = *inversion.data;
    if (states_options.states == 1) {
        StatesAnswer a = one_state(inversion, options);
        add_data_states(a, data.size());
        add_memberships(a, data, options.misfit_limit, options.threads);
        return a;
    }
    const std::vector<std::size_t> places = searched_places(data.size(), states_options.most_searched_data);
    const FaultSlipData searched = subset_of(data, places);
    std::vector<FurtherStateTest> tests;
    // The scores of every candidate (59400 bytes a datum): the states'
    // rankings are summed from them while they hold all the data. Drawn
    // from more, they go before the states are settled on all of them.
    CandidateScores scores = score_candidates(grid_candidates(*inversion.ranked), searched, options.weight_number,
                                              options.misfit_limit, options.threads, options.stop);
    Rankings rankings = rankings_of(scores);
    const std::vector<StressState> on_grid =
        grid_states(scores, grid_separation(searched, scores, rankings, options, states_options, tests));
    if (places.size() < data.size()) {
        rankings = Rankings{};
        scores = CandidateScores{};
    }
    StatesAnswer a;
    if (on_grid.size() > 1) {
        const Settled s = settled(data, on_grid, rankings, options);
        a.members = s.members;
        a.rounds = s.rounds;
    }
    const int asked = states_options.states;
    if (asked > 1 && int(a.members.size()) < asked)
        throw Error("answer_states: " + std::to_string(asked) + " states cannot each explain 4 data or more");
    if (a.members.size() < 2) {
        // The one answer resamples all the data: their scores go first.
        rankings = Rankings{};
        scores = CandidateScores{};
        a = one_state(inversion, options);
    } else {
        a.states = answers_on(data, a.members, rankings, scores, options);
        put_in_order(a);
    }
    a.tests = std::move(tests);
    a.searched_drawn = places.size() < data.size();
    add_data_states(a, data.size());
    add_memberships(a, data, options.misfit_limit, options.threads);
    return a;
}

StatesAnswer answer_states_asked_by(const std::string& option, const answer::Inversion& inversion,
                                    const answer::Options& options, const StatesOptions& states_options)
{
    try {
        return answer_states(inversion, options, states_options);
    } catch (const Error& e) {
        const std::string library = "answer_states: ";
        if (e.message.rfind(library, 0) != 0)
            throw;
        throw Error(option + ": " + e.message.substr(library.size()));
    }
}

} // namespace tarsel::states
