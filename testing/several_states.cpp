/*
 * Makes sets of clearly different stress states, joins their data into one text, and pairs states
 * found by a separation with the true ones so that each pair can be judged. Both the spacing of
 * the states and the pairing go by tensor_distance, so they use one measure of difference.
 */
#include "testing/several_states.h"

#include "answer/random.h"
#include "testing/answer_testing.h"
#include "testing/known_states.h"
#include "testing/synthetic_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tarsel::answer::testing {

std::vector<StressState> distinct_random_states(int count, double min_distance, std::uint64_t seed)
{
    std::vector<StressState> states;
    Xoshiro256 draws(seed, 0x5747E5);
    // Draws that fall too near an accepted state are thrown away, and the loop ends only when
    // count states are held; min_distance must leave room for that many.
    while (int(states.size()) < count) {
        const StressState s = random_state(draws.next());
        if (std::all_of(states.begin(), states.end(),
                        [&](const StressState& t) { return tensor_distance(s, t) >= min_distance; }))
            states.push_back(s);
    }
    return states;
}

std::string several_states_text(const std::vector<StressState>& states, const std::vector<int>& counts, double noise,
                                std::uint64_t seed)
{
    std::string text;
    // counts needs an entry for each state.
    for (std::size_t i = 0; i < states.size(); ++i) {
        SyntheticData d;
        d.count = counts[i];
        d.noise = noise;
        // Using i + 1 gives the first state, too, a seed other than the bare one.
        d.seed = seed ^ (0x9E3779B97F4A7C15ull * (i + 1)); // each state's planes unrelated to the others'
        text += synthetic_data_text(states[i], d);
    }
    return text;
}

std::vector<int> matched_states(const std::vector<StressState>& found, const std::vector<StressState>& truth)
{
    // At most five states: every assignment is tried.
    std::vector<int> order(std::max(found.size(), truth.size()));
    // next_permutation stops on returning to ascending order, so starting there visits each order
    // once: 120 of them for five states.
    std::iota(order.begin(), order.end(), 0);
    std::vector<int> best(found.size(), -1);
    double least = std::numeric_limits<double>::infinity();
    do {
        double total = 0.0;
        // An index past the true states means no partner and adds nothing. With three found and
        // two true, the state given index 2 stays at -1.
        for (std::size_t f = 0; f < found.size(); ++f)
            if (std::size_t(order[f]) < truth.size())
                total += tensor_distance(found[f], truth[std::size_t(order[f])]);
        // Only a smaller total replaces the best, so the first of equal assignments is kept.
        if (total < least) {
            least = total;
            for (std::size_t f = 0; f < found.size(); ++f)
                best[f] = std::size_t(order[f]) < truth.size() ? order[f] : -1;
        }
    } while (std::next_permutation(order.begin(), order.end()));
    return best;
}

bool close_to(const StressState& found, const StressState& truth)
{
    // The true Phi alone chooses the test: at 0.1 the tensors are compared, at 0.5 the axes,
    // whatever Phi was found.
    if (truth.phi < 0.15 || truth.phi > 0.85)
        return tensor_distance(found, truth) < 0.15;
    return geometry::angle_between_lines(found.sigma1, truth.sigma1) <= 10.0 &&
           geometry::angle_between_lines(found.sigma3, truth.sigma3) <= 10.0;
}

} // namespace tarsel::answer::testing
