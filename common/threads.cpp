/*
 * Picks a thread count from the request, the processor and the number of parts.
 */
#include "common/threads.h"

#include <algorithm>

namespace tarsel {

int thread_count(int requested)
{
    if (requested > 0)
        return requested;
    // hardware_concurrency may return 0 when unknown.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

int thread_count(int requested, std::size_t parts)
{
    return int(std::min(std::size_t(thread_count(requested)), std::max<std::size_t>(parts, 1)));
}

} // namespace tarsel
