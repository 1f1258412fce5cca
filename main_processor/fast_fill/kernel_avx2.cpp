// The block and orientation kernels with AVX2, four points at a time.
// Compiled with -mavx2 and called only when the processor has it.
#include "common/vector_ops_avx2.h"

#include "fast_fill/kernel_body.h"

namespace tarsel::kernel::avx2 {

void score_block(const double* rows, int count, const Datum& d, const std::int8_t* cells, std::int8_t* entries)
{
    kernel::score_block<VectorOps>(rows, count, d, cells, entries);
}

void score_orientations(const OrientationBlock& b, const OrientationDatum& d, const OrientationCells& cells,
                        std::int8_t* entries, OrientationCosines& found)
{
    kernel::score_orientations<VectorOps>(b, d, cells, entries, found);
}

} // namespace tarsel::kernel::avx2
