#include "common/threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tarsel {
namespace {

// The count for a request: as many as asked; 0 or less, one per core; and
// with the work in parts, never more threads than parts, never fewer than
// one (no parts at all: one thread, which finds nothing to do).
TEST(Threads, CountForARequest)
{
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    struct Case {
        int requested;
        std::optional<std::size_t> parts;
        int threads;
    };
    const Case cases[] = {
        {1, std::nullopt, 1},
        {7, std::nullopt, 7},
        {0, std::nullopt, cores},
        {-3, std::nullopt, cores},
        {7, 3, 3},
        {2, 3, 2},
        {5, 1, 1},
        {0, 1, 1},
        {0, 100000, cores},
        {4, 0, 1},
        {-1, 0, 1},
    };
    for (const Case& c : cases) {
        const std::string name =
            std::to_string(c.requested) + " asked, " + (c.parts ? std::to_string(*c.parts) : "no") + " parts";
        EXPECT_EQ(c.parts ? thread_count(c.requested, *c.parts) : thread_count(c.requested), c.threads) << name;
    }
}

// Every thread gets its own number once, the calling one 0, and the count
// that ran comes back; all the tickets are taken.
TEST(Threads, EachThreadItsNumberTheCallerZero)
{
    for (int count : {1, 2, 4}) {
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<int> seen(std::size_t(count), 0);
        std::atomic<bool> zero_on_caller{false};
        std::atomic<int> next{0}, done{0};
        const int ran = run_on_threads(count, [&](int thread) {
            ++seen[std::size_t(thread)];
            if (thread == 0)
                zero_on_caller = std::this_thread::get_id() == caller;
            while (next.fetch_add(1) < 1000)
                ++done;
        });
        EXPECT_EQ(ran, count);
        EXPECT_EQ(seen, std::vector<int>(std::size_t(count), 1)) << count << " threads";
        EXPECT_TRUE(zero_on_caller) << count << " threads";
        EXPECT_EQ(done, 1000) << count << " threads";
    }
}

// The first exception of any thread, the calling one or one started, is
// thrown to the caller once every thread has finished.
TEST(Threads, AFailureReachesTheCallerAfterEveryThreadEnded)
{
    for (int failing : {0, 2}) {
        std::atomic<int> finished{0};
        try {
            run_on_threads(3, [&](int thread) {
                if (thread == failing) {
                    ++finished;
                    throw std::runtime_error("thread " + std::to_string(thread) + " failed");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++finished;
            });
            ADD_FAILURE() << "thread " << failing << ": no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "thread " + std::to_string(failing) + " failed");
            EXPECT_EQ(finished, 3) << "thread " << failing;
        }
    }
}

} // namespace
} // namespace tarsel
