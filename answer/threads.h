// Work shared among threads by tickets: whichever thread takes a ticket,
// its result is the same, so the answer does not depend on the thread
// count.
#pragma once

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tarsel::answer {

// A thread count: 0 for one per core, never below 1.
int thread_count(int threads);

// Runs work() on count threads, this one among them; the work shares
// itself out by tickets, so fewer threads (when no more can be had) still
// do all of it. The first exception thrown is thrown here.
template <class Work>
void run_on_threads(int count, Work work)
{
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto guarded = [&] {
        try {
            work();
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failure_mutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < count; ++i) {
        try {
            helpers.emplace_back(guarded);
        } catch (const std::system_error&) {
            break;
        }
    }
    guarded();
    for (std::thread& t : helpers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tarsel::answer
