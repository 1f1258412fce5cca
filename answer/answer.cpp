#include "answer/answer.h"

#include "answer/duplicates.h"
#include "answer/quality.h"
#include "answer/refine.h"
#include "answer/regime.h"
#include "answer/resample_step.h"
#include "common/error.h"

#include <cmath>

namespace tarsel::answer {

namespace {

void check(const Inversion& inversion, const Options& options)
{
    if (!inversion.data || !inversion.ranked)
        throw Error("answer_question: the data and the ranked grid are needed");
    const std::size_t n = inversion.data->size();
    if (n == 0)
        throw Error("answer_question: at least one datum is needed");
    double_weight_function(options.weight_number);
    if (options.resamples < 0 || !(options.confidence > 0.0 && options.confidence <= 100.0) ||
        !std::isfinite(options.misfit_limit) || options.threads < 0)
        throw Error("answer_question: resamples 0 or more, a confidence above 0 and at most 100 percent, a finite "
                    "misfit limit and threads 0 or more");
    if (options.resamples > 0 && (!inversion.leading || inversion.leading->data_count != n))
        throw Error("answer_question: the resampling needs the leading candidates of these data");
}

StateAnswer state_answer(const StressState& state, const std::vector<PlaneSlip>& data, DoubleWeightFunction w)
{
    const geometry::Matrix t = reduced_tensor(state);
    const MisfitMean m = misfit_mean(t, data);
    return {state, m.mean, total_weight(t, data, w), m.no_shear};
}

// How many data the refined state leaves unexplained, apart from those
// whose planes carry no shear to predict a slip.
struct Unexplained {
    std::size_t beyond = 0, no_shear = 0;
};

// Each datum's fit under the refined tensor.
Unexplained add_data_answers(Answer& answer, const FaultSlipData& data, const geometry::Matrix& tensor,
                             const Options& options)
{
    Unexplained count;
    answer.data.reserve(data.size());
    for (const FaultSlipDatum& datum : data) {
        DatumAnswer d;
        d.datum = datum;
        d.fit = fit_of(tensor, datum, options.weight_number);
        d.beyond_limit = !d.fit.no_shear && d.fit.misfit > options.misfit_limit;
        count.beyond += d.beyond_limit;
        count.no_shear += d.fit.no_shear;
        answer.data.push_back(d);
    }
    return count;
}

// The groups of the same datum, by their lines, and the data counted once.
void add_duplicates(Answer& answer, const FaultSlipData& data, const std::vector<PlaneSlip>& planes)
{
    const std::vector<std::vector<std::size_t>> groups = duplicate_groups(planes);
    for (const std::vector<std::size_t>& g : groups) {
        std::vector<std::int64_t> lines;
        for (const std::size_t j : g)
            lines.push_back(data[j].line);
        answer.duplicates.push_back(std::move(lines));
    }
    answer.distinct_data = distinct_count(data.size(), groups);
}

// The resamples' states, the confidence about the refined state and, from
// enough resamples, the quality letter.
void add_confidence_and_quality(Answer& answer, const Inversion& inversion, const std::vector<PlaneSlip>& planes,
                                DoubleWeightFunction w, Unexplained unexplained, const Options& options)
{
    const StressGrid& ranked = *inversion.ranked;
    const StressState& best = answer.best.state;
    // The resamples choose their bests by the same rule as the refined
    // state: the entries of planes with little shear count less, those
    // without none.
    const LeadingCandidates scored = with_shear_rule(*inversion.leading, ranked, planes, options.threads, options.stop);
    const std::vector<std::int32_t> bests =
        resampled_best_ranks(scored, options.resamples, options.seed, options.threads, options.stop);
    std::vector<StressState> grid_bests;
    grid_bests.reserve(bests.size());
    for (std::int32_t rank : bests)
        grid_bests.push_back(state_of(ranked[std::size_t(rank)]));
    answer.resampled = stepped_states(best, grid_bests, planes, w, options.seed, options.threads);
    answer.confidence = confidence_of(best, answer.resampled, bests, options.confidence, options.seed);
    if (options.resamples < resamples_for_quality)
        return;
    // Graded at its own level, so the letter does not change with the
    // level the report is asked for.
    const Confidence graded = options.confidence == quality_level
                                  ? *answer.confidence
                                  : confidence_of(best, answer.resampled, bests, quality_level, options.seed);
    answer.quality_facts =
        quality_facts(graded, answer.distinct_data, planes.size(), unexplained.beyond + unexplained.no_shear);
    answer.quality = quality_class(*answer.quality_facts);
    answer.quality_held_by = quality_held_by(*answer.quality_facts, *answer.quality);
}

} // namespace

Answer answer_question(const Inversion& inversion, const Options& options)
{
    check(inversion, options);
    const FaultSlipData& data = *inversion.data;
    const StressGrid& ranked = *inversion.ranked;
    const std::vector<PlaneSlip> planes = plane_slips_of(data);
    const DoubleWeightFunction w = double_weight_function(options.weight_number);

    Answer answer;
    const StressGridPoint& top = ranked[grid_point_count - 1];
    answer.best_grid = state_answer(state_of(top), planes, w);
    answer.best_grid_fitness = top.fitness;

    const Refinement refined = refine(ranked, planes, w, options.threads, {}, options.stop);
    // The refinement starts from the best grid state among others, so it
    // should never fall below it; should it, the grid state stands.
    answer.best =
        refined.objective >= answer.best_grid.objective ? state_answer(refined.state, planes, w) : answer.best_grid;
    const geometry::Matrix tensor = reduced_tensor(answer.best.state);
    answer.r_prime = r_prime(answer.best.state);
    answer.regime = regime_of(answer.r_prime);
    answer.shmax = shmax_azimuth(tensor);

    const Unexplained unexplained = add_data_answers(answer, data, tensor, options);
    add_duplicates(answer, data, planes);
    if (options.resamples > 0)
        add_confidence_and_quality(answer, inversion, planes, w, unexplained, options);
    answer.quality_note = quality_withheld(options.resamples).value_or("");
    answer.warnings = warnings_of(data.size(), unexplained.beyond, options.misfit_limit);
    return answer;
}

} // namespace tarsel::answer
