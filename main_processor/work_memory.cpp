#include "work_memory.h"

#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tarsel {

namespace {

constexpr std::size_t huge_page = std::size_t(2) << 20;

#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
// Has the system map the whole block at once, half on each of two cores
// when it is large, rather than one page fault at a time. Only a head
// start: a system without it faults the pages in as they are written.
void populate_work_memory(char* memory, std::size_t bytes)
{
    if (bytes < 8 * huge_page) {
        ::madvise(memory, bytes, MADV_POPULATE_WRITE);
        return;
    }
    const std::size_t half = bytes / 2 / huge_page * huge_page;
    std::thread other;
    try {
        other = std::thread([=] { ::madvise(memory + half, bytes - half, MADV_POPULATE_WRITE); });
    } catch (const std::system_error&) {
        ::madvise(memory + half, bytes - half, MADV_POPULATE_WRITE);
    }
    ::madvise(memory, half, MADV_POPULATE_WRITE);
    if (other.joinable())
        other.join();
}
#endif

} // namespace

void* allocate_work_memory(std::size_t bytes)
{
#if defined(__linux__)
    if (bytes >= huge_page) {
        const std::size_t rounded = (bytes + huge_page - 1) / huge_page * huge_page;
        void* memory = std::aligned_alloc(huge_page, rounded);
        if (!memory)
            throw std::bad_alloc();
        // Only advice: without huge pages the block works the same.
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
    if (bytes >= huge_page) {
        std::free(memory);
        return;
    }
#endif
    ::operator delete(memory);
}

} // namespace tarsel
