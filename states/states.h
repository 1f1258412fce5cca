// Several stress states in one data set: the data separated, the number of
// states chosen by the data, each state answered as one answer is.
//
// Faults measured at one outcrop often record more than one event, and one
// stress state fitted to all of them misleads. answer_states separates
// them (docs/answer.md, "Several stress states"):
//
// 1. On the grid (states/separation.h): the K candidates that together
//    explain the data best, each datum by the best of them or by none
//    within the misfit limit.
// 2. The number of states, where the data choose it: a further state is
//    kept only if it explains at least least_state_data data and gains
//    more on the data, by least_gain_ratio, than it gains on every one of
//    simulations data sets made from the K-state answer with the data's
//    own scatter (states/simulation.h), a parametric bootstrap at the
//    level 1 / (simulations + 1); K goes up from 1 while a further state
//    passes, to at most most_states. A gain that after first_simulations
//    sets passes them all and stands more than far_above_spread standard
//    deviations above their mean passes at once (a second phase's gain on
//    mixed data stands many deviations above), and the first set that
//    gains too much ends the test. Data and null sets are searched alike,
//    over the same pool of candidates (separation.h, search_pool).
// 3. Each state refined on its own data (answer/refine.h), every datum then
//    given to the refined state it fits best within the limit, and again,
//    until no datum moves (at most refinement_rounds rounds).
// 4. Each state answered on its own data (answer_question): refined state,
//    regime, SHmax, confidence by resampling its own data, quality.
// 5. Each datum's state and its membership share: how often, taking the
//    states' resamples' bests together (resample r of every state), the
//    datum is given to the same state (or, for a datum no state explains,
//    to none).
//
// One state (chosen, or asked for) is the answer of answer_question on all
// the data, as without separation.
#pragma once

#include "answer/answer.h"
#include "fault_data.h"
#include "states/separation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarsel::states {

inline constexpr int most_states = 5;
inline constexpr int least_state_data = 6;
inline constexpr int refinement_rounds = 4;
inline constexpr double far_above_spread = 4.0;
// How much more a further state must gain on the data than on any null
// set. The null sets give each datum to its nearest state, which on mixed
// data is not always the state it came from; at thousands of data that
// small loss of structure alone lets a further state gain a few percent
// more on the data than on the null sets without another event.
inline constexpr double least_gain_ratio = 1.1;

struct StatesOptions {
    int states = 0;            // 0: chosen by the data; 1 to most_states: that many
    int simulations = 39;      // null sets per test of a further state: the level 1 in 40
    int first_simulations = 9; // after which a gain far above passes
    int search_starts = 3;     // the grid search's starts (separation.h)
    // Above this many data the search and the test run on this many drawn
    // evenly (every datum is still given its state): the scores of every
    // candidate take 59400 bytes a datum.
    int most_searched_data = 10000;
};

// The test of a further state at K states.
struct FurtherStateTest {
    int states = 0;                      // K
    std::int64_t gain = 0;               // of the best K + 1 over the best K, over the pool
    std::vector<std::int64_t> simulated; // the same on the null sets, as far as the test went
    int fewest_data = 0;                 // of the K + 1 states' data
    bool passed = false;
};

struct DatumState {
    int state = 0;                    // 1 to K in the answer's order; 0: no state explains it
    std::optional<double> membership; // with resamples: the share that put it there
};

struct StatesAnswer {
    // State 1 first: the most data (the earlier found on a tie).
    std::vector<answer::Answer> states;
    // Each state's data, by their places in the data given.
    std::vector<std::vector<std::size_t>> members;
    std::vector<DatumState> data;           // per datum given
    std::vector<std::size_t> not_explained; // places of the data no state explains
    std::vector<FurtherStateTest> tests;    // the tests made, the last failed (or K was asked for)
    int rounds = 0;                         // of the refinement and reassignment
    bool searched_drawn = false;            // the search ran on most_searched_data drawn
};

// Throws Error for missing or inconsistent inputs or options (those of
// answer_question, and a states count out of 0 to most_states), and where
// K states asked for cannot each keep 4 data.
StatesAnswer answer_states(const answer::Inversion& inversion, const answer::Options& options,
                           const StatesOptions& states_options = {});
// The same, its refusals of the counts and data told as those of the
// option that asked for the states ("--states 3: ...").
StatesAnswer answer_states_asked_by(const std::string& option, const answer::Inversion& inversion,
                                    const answer::Options& options, const StatesOptions& states_options);

} // namespace tarsel::states
