// The separation on data made from known states, as many sets as the
// targets need: minutes, under the label validation. The method was tuned
// on other seeds (below 10000); these start at 90001.
#include "answer/random.h"
#include "states/by_hand.h"
#include "states/states.h"
#include "testing/answer_testing.h"
#include "testing/known_states.h"
#include "testing/several_states.h"
#include "testing/synthetic_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace tarsel::states {
namespace {

using answer::StressState;
using answer::Xoshiro256;
using namespace answer::testing;

double uniform(Xoshiro256& random, double low, double high)
{
    return low + (high - low) * double(random.next() >> 11) * 0x1p-53;
}

struct Tally {
    int sets = 0, right_number = 0;
    int states = 0, close = 0; // of the sets with the right number
    int data = 0, own = 0;     // of the sets with the right number
    int one_state_e = 0;       // one state graded E
    // The separation by hand on the same sets: the right number, and the
    // data with their own state (matched as above) over all sets.
    int by_hand_right = 0, by_hand_own = 0, own_of_all = 0, all_data = 0;
    void print(const char* what) const
    {
        std::printf("%s: %d sets, the right number in %d; of those %d of %d states close, %d of %d data "
                    "with their own state\n",
                    what, sets, right_number, close, states, own, data);
    }
};

// How many data were given the state matched to their own: datum j of
// the set was made from the state whose counts it falls in.
int own_data(const std::vector<StressState>& found, const std::vector<int>& state_of_datum,
             const std::vector<StressState>& truth, const std::vector<int>& counts)
{
    const std::vector<int> match = matched_states(found, truth);
    int own = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < truth.size(); ++i)
        for (int k = 0; k < counts[i]; ++k, ++j) {
            const int s = state_of_datum[j];
            own += s > 0 && match[std::size_t(s - 1)] == int(i);
        }
    return own;
}

// One set made from truth, counts[i] data of state i in turn.
void tally_set(Tally& t, const std::vector<StressState>& truth, const std::vector<int>& counts, double noise,
               std::uint64_t seed, const answer::Options& options, bool by_hand = false)
{
    const auto inverted = invert(several_states_text(truth, counts, noise, seed), options.weight_number);
    answer::Inversion inversion = inverted->inversion();
    const StatesAnswer a = answer_states(inversion, options);
    ++t.sets;
    std::vector<StressState> found;
    for (const answer::Answer& s : a.states)
        found.push_back(s.best.state);
    std::vector<int> state_of_datum;
    for (const DatumState& d : a.data)
        state_of_datum.push_back(d.state);
    t.all_data += int(a.data.size());
    t.own_of_all += own_data(found, state_of_datum, truth, counts);
    if (by_hand) {
        const ByHand b = separated_by_hand(inverted->run.data, options);
        std::vector<StressState> hand;
        for (const answer::Answer& s : b.states)
            hand.push_back(s.best.state);
        t.by_hand_right += b.states.size() == truth.size();
        t.by_hand_own += own_data(hand, b.state, truth, counts);
    }
    if (a.states.size() == 1 && a.states.front().quality == 'E')
        ++t.one_state_e;
    if (a.states.size() != truth.size())
        return;
    ++t.right_number;
    const std::vector<int> match = matched_states(found, truth);
    for (std::size_t f = 0; f < found.size(); ++f) {
        ++t.states;
        t.close += close_to(found[f], truth[std::size_t(match[f])]);
    }
    t.data += int(a.data.size());
    t.own += own_data(found, state_of_datum, truth, counts);
}

answer::Options without_resampling()
{
    answer::Options o;
    o.resamples = 0;
    return o;
}

TEST(StatesValidation, TwoStatesOf30To45DataAreFoundAndSeparated)
{
    Tally t;
    for (std::uint64_t seed = 90001; seed < 90101; ++seed) {
        Xoshiro256 random(seed, 2);
        const std::vector<StressState> truth = distinct_random_states(2, 0.6, seed);
        const std::vector<int> counts{int(30 + random.below(16)), int(30 + random.below(16))};
        tally_set(t, truth, counts, uniform(random, 5.0, 15.0), seed, without_resampling(), true);
    }
    t.print("two states");
    std::printf("over all sets, data with their own state: separated %d, by hand %d of %d; the right number by "
                "hand in %d\n",
                t.own_of_all, t.by_hand_own, t.all_data, t.by_hand_right);
    EXPECT_GE(t.right_number, 90);
    EXPECT_GE(t.close, 0.9 * t.states);
    EXPECT_GE(t.own, 0.9 * t.data);
    // The baseline it must beat.
    EXPECT_GT(t.own_of_all, t.by_hand_own);
    EXPECT_GT(t.right_number, t.by_hand_right);
}

TEST(StatesValidation, ThreeStatesOf30DataAreCounted)
{
    Tally t;
    for (std::uint64_t seed = 91001; seed < 91101; ++seed) {
        Xoshiro256 random(seed, 3);
        tally_set(t, distinct_random_states(3, 0.6, seed), {30, 30, 30}, uniform(random, 5.0, 10.0), seed,
                  without_resampling());
    }
    t.print("three states");
    EXPECT_GE(t.right_number, 80);
}

TEST(StatesValidation, OneStateOf10To1000DataIsNotSplit)
{
    Tally t;
    for (std::uint64_t seed = 92001; seed < 92201; ++seed) {
        Xoshiro256 random(seed, 1);
        // From 10 to 1000 data, as many sets of each size's decade.
        const int count = int(std::lround(std::pow(10.0, uniform(random, 1.0, 3.0))));
        tally_set(t, {answer::testing::random_state(seed)}, {count}, uniform(random, 5.0, 20.0), seed,
                  without_resampling());
    }
    t.print("one state");
    EXPECT_GE(t.right_number, 190);
}

TEST(StatesValidation, RandomSlipsAreOneStateGradedE)
{
    Tally t;
    for (std::uint64_t seed = 93001; seed < 93101; ++seed) {
        Xoshiro256 random(seed, 4);
        answer::SyntheticData d;
        d.count = int(20 + random.below(81));
        d.seed = seed;
        d.random_slip = true;
        const auto inverted = invert(synthetic_data_text(answer::testing::random_state(seed), d), 2);
        const StatesAnswer a = answer_states(inverted->inversion(), answer::Options{});
        ++t.sets;
        t.one_state_e += a.states.size() == 1 && a.states.front().quality == 'E';
    }
    std::printf("random slips: %d sets, one state graded E in %d\n", t.sets, t.one_state_e);
    EXPECT_GE(t.one_state_e, 95);
}

} // namespace
} // namespace tarsel::states
