// The answer to the geologist's question, from an inversion's ranked grid:
// the best stress state refined, how well it is constrained, and how each
// measured fault fits it.
//
// Notation and conventions (common/geometry.h): x east, y north, z up;
// axes by trend and plunge (degrees, plunge positive downward, reported at
// their lower end); a reduced stress tensor with principal values 1
// (sigma1, the most compressive), Phi (sigma2) and 0 (sigma3), Phi =
// (s2 - s3) / (s1 - s3) in [0, 1], compression positive. A fault's
// predicted slip is the direction of the shear traction T n on its plane
// (n its downward normal), as in the fitness stage; its misfit is the
// angle between that and its measured slip, in double precision here.
#pragma once

#include "answer/confidence.h"
#include "answer/misfit.h"
#include "answer/quality.h"
#include "answer/resampling.h"
#include "answer/stress_state.h"
#include "fault_data.h"
#include "stress_grid.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarsel::answer {

struct Options {
    int weight_number = 2;      // 1 to 4, as in the inversion
    int resamples = 1000;       // 0: no confidence and no quality
    std::uint64_t seed = 1;     // the same seed, the same answer, on any machine and thread count
    double confidence = 95.0;   // percent, above 0 and at most 100
    double misfit_limit = 30.0; // degrees: a datum with a greater misfit is not explained
    int threads = 0;            // 0: one per core
    // Looked at by the refinement between its searches and by the
    // resampling between its blocks: once set, the answer ends by Stopped
    // (common/stop.h).
    const std::atomic<bool>* stop = nullptr;
};

// What the inversion gives the answer.
struct Inversion {
    const FaultSlipData* data = nullptr; // prepared, each datum with its first line
    const StressGrid* ranked = nullptr;  // sorted and shifted: the result file's order
    // For the resampling (needed when resamples > 0): leading_candidates
    // of the table with leading_candidate_count(data count).
    const LeadingCandidates* leading = nullptr;
};

struct StateAnswer {
    StressState state;
    double mean_misfit = 0.0; // degrees, over the data with shear; NaN when none has
    double objective = 0.0;   // the sum over the data of the weights of the misfits
    std::size_t no_shear = 0; // data without shear (misfit.h's no_shear_limit): no fit, no misfit
};

struct DatumAnswer {
    FaultSlipDatum datum;      // its five values as read and its first line
    DatumFit fit;              // under the refined state
    bool beyond_limit = false; // a misfit over the limit; never without shear (fit.no_shear)
};

struct Answer {
    StateAnswer best_grid;              // the last line of the result file
    std::int32_t best_grid_fitness = 0; // as in the result file
    StateAnswer best;                   // refined; never below best_grid's objective
    double r_prime = 0.0;
    std::string regime;
    std::optional<double> shmax; // degrees in [0, 180); none where the horizontal stresses are equal
    std::optional<Confidence> confidence;
    std::optional<char> quality; // 'A' to 'E', with resamples_for_quality resamples or more (quality.h)
    std::string quality_note;    // why there is no quality; empty when there is one
    // With a quality: what kept it from the letter above (quality.h), and
    // the facts it was graded from.
    std::vector<Criterion> quality_held_by;
    std::optional<QualityFacts> quality_facts;
    // Groups of two or more data that say the same (duplicates.h), by
    // line, and the data with each group counted once.
    std::vector<std::vector<std::int64_t>> duplicates;
    std::size_t distinct_data = 0;
    // The resamples' states (their best grid states stepped to their own
    // objective's best nearby, resample_step.h), in resample order, with
    // the confidence: the clouds of axes the figures draw.
    std::vector<StressState> resampled;
    std::vector<DatumAnswer> data;
    std::vector<std::string> warnings;
};

// Throws Error for missing or inconsistent inputs or options.
Answer answer_question(const Inversion& inversion, const Options& options);

} // namespace tarsel::answer
