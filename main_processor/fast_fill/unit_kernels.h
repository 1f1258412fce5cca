// The fast fill's kernels of each vector unit (common/vector_unit.h).
#pragma once

#include "common/vector_unit.h"
#include "fast_fill/kernel.h"

namespace tarsel {

// The kernels of one vector unit.
struct UnitKernels {
    kernel::OrientationKernel score_orientations = kernel::plain::score_orientations;
    kernel::BlockKernel score_block = kernel::plain::score_block;
};
// The plain kernels for a unit this build lacks; call only with an
// available unit otherwise.
UnitKernels unit_kernels(VectorUnit unit);

} // namespace tarsel
