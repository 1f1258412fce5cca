/*
 * Builds stress states from hand-written angles, measures how far two states differ, and wraps an
 * inversion together with its leading candidates on the heap, where the pointers handed out by
 * Inverted::inversion() hold for as long as the object lives.
 */
#include "testing/answer_testing.h"

#include <cmath>

namespace tarsel::answer::testing {

StressState state_from(double trend1, double plunge1, double trend3, double plunge3, double phi)
{
    const geometry::Vector s1 = geometry::unit_vector({trend1, plunge1});
    const geometry::Vector t3 = geometry::unit_vector({trend3, plunge3});
    // Taking away the part of t3 along s1 leaves the perpendicular part, so the two directions
    // given must not be parallel.
    const geometry::Vector s3 = geometry::unit(t3 - geometry::dot(t3, s1) * s1);
    return {s1, geometry::cross(s3, s1), s3, phi};
}

double tensor_distance(const StressState& a, const StressState& b)
{
    const geometry::Matrix ta = reduced_tensor(a), tb = reduced_tensor(b);
    double sum = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            sum += (ta.m[r][c] - tb.m[r][c]) * (ta.m[r][c] - tb.m[r][c]);
    return std::sqrt(sum);
}

namespace {

std::unique_ptr<Inverted> with_leading(InversionRun run)
{
    auto inverted = std::make_unique<Inverted>();
    inverted->run = std::move(run);
    // Read from the stored run, since the argument has been moved from by now.
    const std::size_t n = inverted->run.data.size();
    inverted->leading = leading_candidates(inverted->run.table.data(), n, inverted->run.ranking.generation_of_rank,
                                           leading_candidate_count(n));
    return inverted;
}

} // namespace

std::unique_ptr<Inverted> invert(const std::string& text, int weight_number)
{
    return with_leading(run_inversion_on_text(text, weight_number));
}

std::unique_ptr<Inverted> invert_file(const std::string& file_name, int weight_number)
{
    return with_leading(run_inversion(file_name, weight_number));
}

} // namespace tarsel::answer::testing
