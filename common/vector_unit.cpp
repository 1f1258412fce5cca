/*
 * Asks the processor at run time which vector units it has, so that callers can pick the widest.
 */
#include "common/vector_unit.h"

#include <initializer_list>

namespace tarsel {

const char* vector_unit_name(VectorUnit unit)
{
    switch (unit) {
    case VectorUnit::avx2:
        return "AVX2";
    case VectorUnit::avx512:
        return "AVX-512";
    case VectorUnit::plain:
        break;
    }
    return "plain";
}

bool vector_unit_available(VectorUnit unit)
{
#if defined(TARSEL_X86_KERNELS)
    __builtin_cpu_init();
    switch (unit) {
    case VectorUnit::avx2:
        return __builtin_cpu_supports("avx2");
    case VectorUnit::avx512:
        // All four subsets vector_ops_avx512.h is compiled for: a processor with AVX512F alone
        // must be refused.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
    case VectorUnit::plain:
        break;
    }
#endif
    // Without TARSEL_X86_KERNELS every wide unit ends here as false, whatever the processor has.
    return unit == VectorUnit::plain;
}

VectorUnit widest_vector_unit()
{
    // Widest first, since the first available is returned.
    for (VectorUnit unit : {VectorUnit::avx512, VectorUnit::avx2})
        if (vector_unit_available(unit))
            return unit;
    return VectorUnit::plain;
}

} // namespace tarsel
