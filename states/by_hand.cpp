/*
 * Peels states off one at a time: each pass ranks and answers the data still left, gives those the
 * answer explains the new state's number, and hands the others to the next pass. Data are tracked
 * by their places in the original set, and one given to a state is not looked at again.
 */
#include "states/by_hand.h"

#include "answer/resampling.h"
#include "common/error.h"
#include "inversion.h"

namespace tarsel::states {

namespace {

answer::Answer answer_of(const FaultSlipData& data, const answer::Options& options)
{
    RankedRun run = rank_data(data, options.weight_number, FitnessFill::fast, options.resamples > 0);
    answer::LeadingCandidates leading;
    if (options.resamples > 0)
        leading = answer::leading_candidates(run.table.data(), data.size(), run.ranking.generation_of_rank,
                                             answer::leading_candidate_count(data.size()), options.threads);
    // The inversion holds pointers into run and leading, so both must outlive this call.
    return answer::answer_question({&run.data, run.ranked, options.resamples > 0 ? &leading : nullptr}, options);
}

} // namespace

ByHand separated_by_hand(const FaultSlipData& data, const answer::Options& options, int most)
{
    if (data.empty() || most < 1 || most > most_states)
        throw Error("separated_by_hand: data, and 1 to 5 states");
    ByHand by_hand;
    by_hand.state.assign(data.size(), 0);
    // The places of the data not yet explained.
    std::vector<std::size_t> rest(data.size());
    for (std::size_t j = 0; j < rest.size(); ++j)
        rest[j] = j;
    // With fewer than least_state_data data at the outset no state is found and every datum keeps
    // 0.
    while (int(by_hand.states.size()) < most && rest.size() >= std::size_t(least_state_data)) {
        FaultSlipData part;
        for (const std::size_t j : rest)
            part.push_back(data[j]);
        answer::Answer a = answer_of(part, options);
        std::vector<std::size_t> explained, left;
        for (std::size_t k = 0; k < rest.size(); ++k) {
            // Answers follow the order of part, so k is a place in rest, and rest[k] the place in
            // data.
            const answer::DatumAnswer& d = a.data[k];
            (d.beyond_limit || d.fit.no_shear ? left : explained).push_back(rest[k]);
        }
        // A first state is the answer whatever it explains; a further one
        // must explain as many data as a state needs.
        if (!by_hand.states.empty() && explained.size() < std::size_t(least_state_data))
            break;
        by_hand.states.push_back(std::move(a));
        // The state is already pushed, so the size is its number counted from 1.
        for (const std::size_t j : explained)
            by_hand.state[j] = int(by_hand.states.size());
        rest = std::move(left);
    }
    return by_hand;
}

} // namespace tarsel::states
