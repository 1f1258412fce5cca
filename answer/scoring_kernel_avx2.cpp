// The scoring kernel with AVX2, 16 data at a time: four resamples by two
// candidates per tile. Compiled with -mavx2 and called only when the
// processor has it.
#include "common/vector_ops_avx2.h"

#include "answer/scoring_kernel_body.h"

namespace tarsel::kernel::avx2 {

void add_scores(const answer::scoring::ScoreTile& tile)
{
    answer::scoring::add_scores<VectorOps, 2>(tile);
}

} // namespace tarsel::kernel::avx2
