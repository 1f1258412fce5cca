// The vector units the kernels can use, for every family of them (the fast
// fill's, the answer's scoring). The default build runs on any x86-64
// processor; each family has its kernels compiled once per unit and picks
// the widest unit the processor has when it runs.
//
// What is compiled for a unit, of every family, lies in its namespace:
// tarsel::kernel::plain, ::avx2 and ::avx512, with the unit's vector
// operations (vector_ops_avx2.h, vector_ops_avx512.h). The test
// kernel_symbols checks that a wide unit's object files define nothing
// outside it.
#pragma once

namespace tarsel {

enum class VectorUnit { plain, avx2, avx512 };
const char* vector_unit_name(VectorUnit unit);
// Whether this build has the unit's kernels and the processor runs them.
bool vector_unit_available(VectorUnit unit);
VectorUnit widest_vector_unit();

} // namespace tarsel
