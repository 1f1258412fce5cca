// How many threads a computation runs on, and running it on them: the one
// policy of every kernel family (the fitness fill, the bootstrap, the
// refinement). The work shares itself out by tickets, so whichever thread
// takes a ticket its result is the same, and the answer does not depend on
// the thread count.
#pragma once

#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tarsel {

// The threads for a request: as many as asked, or (0, or less) one per
// core; never below 1.
int thread_count(int requested);
// The same, but no more than parts, the pieces the work comes in (and still
// at least one when there are none).
int thread_count(int requested, std::size_t parts);

// Runs work(thread) on count threads numbered from 0, this one (0) among
// them, and gives how many ran; a thread that cannot be started leaves its
// share to the others, which take every ticket between them. The first
// exception thrown is thrown here, once every thread is joined.
template <class Work>
int run_on_threads(int count, Work work)
{
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto guarded = [&](int thread) {
        try {
            work(thread);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failure_mutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    if (count > 1)
        helpers.reserve(std::size_t(count - 1));
    for (int i = 1; i < count; ++i) {
        try {
            helpers.emplace_back(guarded, i);
        } catch (const std::system_error&) {
            break;
        }
    }
    guarded(0);
    for (std::thread& t : helpers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
    return int(helpers.size()) + 1;
}

} // namespace tarsel
