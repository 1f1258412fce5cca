// What the tests of the answer and of its figures share: stress states
// written by hand, and inversions run on generated data.
#pragma once

#include "answer/answer.h"
#include "testing/inversion_run.h"
#include "testing/synthetic_data.h"

#include <memory>
#include <string>

namespace tarsel::answer::testing {

// sigma1 and sigma3 by trend and plunge (degrees); sigma3 is made
// perpendicular to sigma1 (turned in their common plane) and sigma2
// completes the right-handed frame.
StressState state_from(double trend1, double plunge1, double trend3, double plunge3, double phi);

// The Frobenius norm of the difference of the two reduced tensors.
double tensor_distance(const StressState& a, const StressState& b);

// An inversion of a data file's text with what the answer needs.
struct Inverted {
    InversionRun run;
    LeadingCandidates leading;
    Inversion inversion() const { return {&run.data, run.ranked, &leading}; }
};
std::unique_ptr<Inverted> invert(const std::string& text, int weight_number);
// The same for a data file.
std::unique_ptr<Inverted> invert_file(const std::string& file_name, int weight_number);

} // namespace tarsel::answer::testing
