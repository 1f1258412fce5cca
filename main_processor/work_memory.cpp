#include "work_memory.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarsel {

namespace {

// Blocks from this size on are mapped at once.
constexpr std::size_t large_block = std::size_t(2) << 20;
constexpr std::size_t page = 4096, huge_page = std::size_t(2) << 20;
// Blocks up to this size (the grid's 3.3 MB) are laid out in huge pages: so
// few are found at once even after other work, and they spare the grid
// 800 page faults, 2 to 8 ms of every run in either condition. Beyond it
// the huge pages stalled in system time after other work.
constexpr std::size_t huge_pages_up_to = 4 * huge_page;

#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
// Has the system map the whole block at once (map_at_once), half on each
// of two cores when it is large.
void populate_work_memory(char* memory, std::size_t bytes)
{
    if (bytes < 8 * large_block) {
        map_at_once(memory, bytes);
        return;
    }
    const std::size_t half = bytes / 2 / page * page;
    std::thread other;
    try {
        other = std::thread([=] { map_at_once(memory + half, bytes - half); });
    } catch (const std::system_error&) {
        map_at_once(memory + half, bytes - half);
    }
    map_at_once(memory, half);
    if (other.joinable())
        other.join();
}
#endif

} // namespace

void* allocate_work_memory(std::size_t bytes)
{
#if defined(__linux__)
    if (bytes >= large_block) {
        const bool huge = bytes <= huge_pages_up_to;
        const std::size_t unit = huge ? huge_page : page;
        const std::size_t rounded = (bytes + unit - 1) / unit * unit;
        void* memory = std::aligned_alloc(unit, rounded);
        if (!memory)
            throw std::bad_alloc();
        // Only advice: without huge pages the block works the same.
        if (huge)
            ::madvise(memory, rounded, MADV_HUGEPAGE);
        populate_work_memory(static_cast<char*>(memory), rounded);
        return memory;
    }
#endif
    return ::operator new(bytes);
}

void free_work_memory(void* memory, std::size_t bytes) noexcept
{
#if defined(__linux__)
    if (bytes >= large_block) {
        std::free(memory);
        return;
    }
#endif
    ::operator delete(memory);
}

void map_at_once(void* memory, std::size_t bytes) noexcept
{
#if defined(__linux__)
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (start + page - 1) / page * page, last = (start + bytes) / page * page;
    if (first < last)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)memory;
    (void)bytes;
#endif
}

void reuse_freed_memory()
{
#if defined(__GLIBC__)
    // Blocks below the work memory's from the heap, not each mapped and
    // unmapped on its own; the heap's top kept rather than handed back; and
    // one heap for every thread, so that what one stage's thread frees the
    // next stage's can have (the threads allocate seldom).
    ::mallopt(M_MMAP_THRESHOLD, int(large_block - 1));
    ::mallopt(M_TRIM_THRESHOLD, int(8 * large_block));
    ::mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace tarsel
