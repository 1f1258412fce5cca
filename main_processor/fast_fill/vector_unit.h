// The vector units the fast fill can use and the kernels of each. The
// default build runs on any x86-64 processor and picks the widest unit the
// processor has when it runs.
#pragma once

#include "fast_fill/kernel.h"

namespace tarsel {

enum class VectorUnit { plain, avx2, avx512 };
const char* vector_unit_name(VectorUnit unit);
bool vector_unit_available(VectorUnit unit);
VectorUnit widest_vector_unit();

// The kernels of one vector unit.
struct UnitKernels {
    kernel::OrientationKernel score_orientations = kernel::plain::score_orientations;
    kernel::BlockKernel score_block = kernel::plain::score_block;
};
// The plain kernels for a unit this build lacks; call only with an
// available unit otherwise.
UnitKernels unit_kernels(VectorUnit unit);

} // namespace tarsel
