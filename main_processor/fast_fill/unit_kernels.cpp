/*
 * Picks the pair of kernels that scores for a vector unit; without TARSEL_X86_KERNELS every unit
 * gets the plain pair.
 */
#include "fast_fill/unit_kernels.h"

namespace tarsel {

UnitKernels unit_kernels(VectorUnit unit)
{
#if defined(TARSEL_X86_KERNELS)
    switch (unit) {
    case VectorUnit::avx2:
        return {kernel::avx2::score_orientations, kernel::avx2::score_block};
    case VectorUnit::avx512:
        return {kernel::avx512::score_orientations, kernel::avx512::score_block};
    case VectorUnit::plain:
        break;
    }
#else
    (void)unit;
#endif
    // The members' default initialisers supply the plain kernels.
    return {};
}

} // namespace tarsel
