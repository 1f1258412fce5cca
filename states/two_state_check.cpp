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

// The candidate that gains most on the data scored, and how many it explains.
Best best_candidate(const CandidateScores& scores)
{
    const std::size_t count = scores.candidates.size();
    std::vector<std::int64_t> sums(count, 0);
    for (std::size_t j = 0; j < scores.data_count; ++j) {
        const std::uint8_t* const g = scores.gains.data() + j * count;
        for (std::size_t c = 0; c < count; ++c)
            sums[c] += g[c];
    }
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
    std::vector<std::size_t> beyond;
    for (std::size_t j = 0; j < data.size(); ++j)
        if (one.data[j].beyond_limit)
            beyond.push_back(j);
    check.unexplained = beyond.size();
    if (beyond.size() < std::size_t(least_state_data))
        return check;
    FaultSlipData scored;
    const std::size_t count = std::min(beyond.size(), check_most_data);
    for (std::size_t i = 0; i < count; ++i)
        scored.push_back(data[beyond[i * beyond.size() / count]]);
    const std::vector<StressGridPoint> candidates(ranked.begin(), ranked.end());
    CandidateScores scores =
        score_candidates(candidates, scored, options.weight_number, options.misfit_limit, options.threads);
    const Best real = best_candidate(scores);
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
        if (check.simulated.back() >= check.gain)
            return check;
    }
    check.two_better = true;
    return check;
}

} // namespace tarsel::states
