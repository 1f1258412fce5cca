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

// Has the system map the pages of memory (from the heap, say) in one call
// rather than one page fault at a time: for tables that are written whole
// at once. Only a head start: without it the pages fault in as written.
void map_at_once(void* memory, std::size_t bytes) noexcept;

// Has the heap keep what it is given back for the next request, below the
// work memory's blocks: a run's stages each need a few hundred kilobytes in
// turn (the cell tables, the sort's keys, ...), and mapped afresh for each
// they would cost a page fault a page, dear on a virtual machine. Called
// once at the start of the program.
void reuse_freed_memory();

} // namespace tarsel
