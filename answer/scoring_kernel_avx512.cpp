// The scoring kernel with AVX-512, 32 data at a time: four resamples by four
// candidates per tile, whose sixteen accumulators are summed together
// (sums_int32). Compiled for AVX-512 and called only when the processor has
// it.
#include "common/vector_ops_avx512.h"

#include "answer/scoring_kernel_body.h"

namespace tarsel::kernel::avx512 {

void add_scores(const answer::scoring::ScoreTile& tile)
{
    answer::scoring::add_scores<VectorOps, 4>(tile);
}

} // namespace tarsel::kernel::avx512
