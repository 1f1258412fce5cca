// The answer of an inversion's run, as the command line and the workbench
// ask it: the leading candidates' rows scored afresh for the resampling,
// then the question answered.
#pragma once

#include "answer/answer.h"
#include "inversion.h"

namespace tarsel::answer {

// The answer of a run kept with its data and ranked grid (keep_run). Throws
// Error as answer_question does.
Answer answer_of_run(const RankedRun& run, const Options& options);
// The leading candidates' rows of a ranked run, scored afresh for the
// resampling (none without resamples): all the answer needs of the grid.
LeadingCandidates leading_of_run(const RankedRun& run, const Options& options);

} // namespace tarsel::answer
