// Memory for the large work tables of a run: the grid and the fitness table.
//
// Blocks of a huge page (2 MiB) and more are laid out in huge pages where
// the system offers them, and mapped whole before they are used: a table of
// up to two gigabytes then costs hundreds of page faults rather than
// hundreds of thousands, and on a virtual machine, where every page fault
// is dear, even the 3 MB of the grid are mapped in a fraction of the time.
#pragma once

#include <cstddef>

namespace tarsel {

// Uninitialised memory, aligned for any object. Throws std::bad_alloc.
void* allocate_work_memory(std::size_t bytes);
// Frees a block of allocate_work_memory; bytes as allocated.
void free_work_memory(void* memory, std::size_t bytes) noexcept;

} // namespace tarsel
