// Memory for the large work tables of a run: the grid, the leading
// candidates' rows of the answer, and the fitness table where one is made.
//
// Blocks of 2 MiB and more are mapped whole before they are used, in one
// call (on two cores when large) rather than one page fault at a time: on
// a virtual machine every page fault is dear. Only small ones (the grid)
// are laid out in huge pages. Measured as users meet the program, after
// other programs have used the memory, huge pages for the large tables
// cost system time that grew with what ran before (each needs a contiguous
// free region, which the system must make) and paid only in runs that
// followed each other warm; the grid's two pay in both.
#pragma once

#include <cstddef>

namespace tarsel {

// Uninitialised memory, aligned for any object. Throws std::bad_alloc.
void* allocate_work_memory(std::size_t bytes);
// Frees a block of allocate_work_memory; bytes as allocated.
void free_work_memory(void* memory, std::size_t bytes) noexcept;

} // namespace tarsel
