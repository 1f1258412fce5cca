// The separation looks at the stop flag: set before it starts, it throws
// Stopped at once; set while it scores, searches or tests (a mixture of
// 3000 data, which takes seconds), it ends within a second; never set, the
// answer is that of a run without a flag.
#include "common/stop.h"
#include "states/states.h"
#include "testing/answer_testing.h"
#include "testing/known_states.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace tarsel::states {
namespace {

using Clock = std::chrono::steady_clock;
using namespace answer::testing;

// Within a second; under the sanitizers, which slow every stage about
// tenfold, within ten.
#ifdef TARSEL_SANITIZED
constexpr std::chrono::seconds stop_bound{10};
#else
constexpr std::chrono::seconds stop_bound{1};
#endif

std::unique_ptr<Inverted> mixed(int count)
{
    return invert(mixed_data_text(two_state_mixtures()[1], count, 0.6, 10.0, 5), 2);
}

answer::Options stopped_by(const std::atomic<bool>* stop)
{
    answer::Options o;
    o.resamples = 100;
    o.stop = stop;
    return o;
}

TEST(StatesStop, AskedBeforeItStartsTheSeparationThrowsStopped)
{
    const auto inverted = mixed(300);
    const std::atomic<bool> stop{true};
    const Clock::time_point start = Clock::now();
    EXPECT_THROW(answer_states(inverted->inversion(), stopped_by(&stop)), Stopped);
    EXPECT_LT(Clock::now() - start, stop_bound);
}

// The flag set early (the scores of every candidate), later (the search
// and the test's null sets) and late (the states' refinements and
// answers).
TEST(StatesStop, AskedWhileItWorksTheSeparationEndsWithinASecond)
{
    const auto inverted = mixed(3000);
    for (const int after_ms : {50, 600, 1500, 2500}) {
        std::atomic<bool> stop{false};
        std::future<StatesAnswer> running =
            std::async(std::launch::async, [&] { return answer_states(inverted->inversion(), stopped_by(&stop)); });
        ASSERT_EQ(running.wait_for(std::chrono::milliseconds(after_ms)), std::future_status::timeout)
            << "the separation ended within " << after_ms << " ms: the fixture no longer shows the flag";
        const Clock::time_point asked = Clock::now();
        stop = true;
        EXPECT_THROW(running.get(), Stopped) << after_ms;
        EXPECT_LT(Clock::now() - asked, stop_bound) << "asked after " << after_ms << " ms";
    }
}

TEST(StatesStop, AFlagNeverSetChangesNothing)
{
    const auto inverted = mixed(70);
    const std::atomic<bool> never{false};
    const StatesAnswer flagged = answer_states(inverted->inversion(), stopped_by(&never));
    const StatesAnswer plain = answer_states(inverted->inversion(), stopped_by(nullptr));
    ASSERT_EQ(flagged.states.size(), plain.states.size());
    EXPECT_EQ(flagged.members, plain.members);
    for (std::size_t i = 0; i < plain.states.size(); ++i) {
        EXPECT_EQ(flagged.states[i].best.state.sigma1.x, plain.states[i].best.state.sigma1.x);
        EXPECT_EQ(flagged.states[i].best.state.phi, plain.states[i].best.state.phi);
    }
    for (std::size_t j = 0; j < plain.data.size(); ++j)
        EXPECT_EQ(flagged.data[j].membership, plain.data[j].membership) << j;
}

} // namespace
} // namespace tarsel::states
