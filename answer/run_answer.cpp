#include "answer/run_answer.h"

namespace tarsel::answer {

LeadingCandidates leading_of_run(const RankedRun& run, const Options& options)
{
    // The resampling reads the rows of the leading candidates alone: scored
    // afresh, they spare the run a table of the whole grid.
    LeadingCandidates leading;
    if (options.resamples > 0)
        leading = score_leading_candidates(*run.ranked, run.data, options.weight_number,
                                           leading_candidate_count(run.data.size()), options.threads, options.stop);
    return leading;
}

Answer answer_of_run(const RankedRun& run, const Options& options)
{
    const LeadingCandidates leading = leading_of_run(run, options);
    const Inversion inversion{&run.data, run.ranked, &leading};
    return answer_question(inversion, options);
}

} // namespace tarsel::answer
