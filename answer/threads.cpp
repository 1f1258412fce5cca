/*
 * Resolves a requested thread count to a usable one.
 */
#include "answer/threads.h"

#include <algorithm>

namespace tarsel::answer {

int thread_count(int threads)
{
    if (threads > 0)
        return threads;
    // hardware_concurrency() may return 0 when unknown, hence the floor.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

} // namespace tarsel::answer
