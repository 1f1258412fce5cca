// The stop flag of the long stages: set before a stage, the stage throws
// Stopped at once; set while it works on a large set, within a second;
// never set, the results are those of a run without a flag, bit for bit.
#include "answer/refine.h"
#include "answer/resampling.h"
#include "answer/run_answer.h"
#include "common/stop.h"
#include "inversion.h"
#include "kinematics/kinematics.h"
#include "kinematics/pt_axes.h"
#include "kinematics/right_dihedra.h"
#include "testing/known_states.h"
#include "testing/synthetic_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace tarsel::answer {
namespace {

using Clock = std::chrono::steady_clock;

// A stop is told within a second; under the sanitizers, which slow every
// stage about tenfold, within ten.
#ifdef TARSEL_SANITIZED
constexpr std::chrono::seconds stop_bound{10};
#else
constexpr std::chrono::seconds stop_bound{1};
#endif

// Everything but the count is a fixed constant, so the large set and the small one differ in size
// alone.
FaultSlipData data_of(int count)
{
    SyntheticData options;
    options.count = count;
    options.seed = 7;
    options.noise = 10.0;
    return synthetic_data(testing::random_state(3), options);
}

// The large set and its ranked run, made once for every case.
struct Large {
    // Members are initialised in the order they are declared, and each reads those above it: data
    // feeds run, and both feed leading. Reordering them would read a member before it exists.
    FaultSlipData data = data_of(32767);
    RankedRun run = rank_data(data, 2, FitnessFill::fast, false);
    LeadingCandidates leading =
        score_leading_candidates(*run.ranked, run.data, 2, leading_candidate_count(data.size()));
};

// Builds the fixture on the first call and hands back the same object afterwards. Every case
// shares it, so no stage may change it.
const Large& large()
{
    static const Large l;
    return l;
}

// One long stage under the name that failures print. The stage gets only a pointer, so the flag
// must outlive the call.
struct StageCase {
    const char* name;
    std::function<void(const std::atomic<bool>* stop)> stage;
};

// The stages drop their results, since the cases ask only whether and when Stopped is thrown. A
// stage added here is covered by both timed tests.
std::vector<StageCase> stages()
{
    return {
        {"the fill",
         [](const std::atomic<bool>* stop) {
             InversionOptions options;
             options.weight_number = 2;
             options.stop = stop;
             rank_data(large().data, options);
         }},
        {"the leading candidates' rows",
         [](const std::atomic<bool>* stop) {
             score_leading_candidates(*large().run.ranked, large().run.data, 2,
                                      leading_candidate_count(large().data.size()), 0, stop);
         }},
        {"the shear rule on the leading candidates",
         [](const std::atomic<bool>* stop) {
             with_shear_rule(large().leading, *large().run.ranked, plane_slips_of(large().run.data), 1, stop);
         }},
        {"the resampling",
         [](const std::atomic<bool>* stop) { resampled_best_ranks(large().leading, 20000, 1, 0, stop); }},
        {"the refinement",
         [](const std::atomic<bool>* stop) {
             refine(*large().run.ranked, plane_slips_of(large().run.data), double_weight_function(2), 1, {}, stop);
         }},
        {"the right dihedra",
         [](const std::atomic<bool>* stop) {
             kinematics::right_dihedra(kinematics::hanging_wall_slips(large().run.data), 1, stop);
         }},
        {"the kinematics",
         [](const std::atomic<bool>* stop) {
             kinematics::Options options;
             // The stage must outlast the 30 ms wait of the second test; fewer resamples or more
             // threads bring it closer to ending too early.
             options.resamples = 20000;
             options.threads = 1;
             options.stop = stop;
             kinematics::kinematics_of(large().run.data, nullptr, options);
         }},
    };
}

TEST(StopFlag, AStageAskedToStopBeforeItStartsThrowsStopped)
{
    // Builds the fixture before any clock starts; otherwise the first stage would be charged for
    // the whole ranked run, which has no flag to stop it.
    large();
    const std::atomic<bool> stop{true};
    for (const StageCase& c : stages()) {
        const Clock::time_point start = Clock::now();
        EXPECT_THROW(c.stage(&stop), Stopped) << c.name;
        EXPECT_LT(Clock::now() - start, stop_bound) << c.name;
    }
}

TEST(StopFlag, AStageAskedToStopWhileItWorksEndsWithinASecond)
{
    // Without this the 30 ms could pass in building the fixture, and the flag would be set before
    // the first stage had begun.
    large();
    for (const StageCase& c : stages()) {
        std::atomic<bool> stop{false};
        // The thread uses c and stop by reference. If the assertion below leaves the test early,
        // the future's destructor waits for the stage to end, and it runs before stop is destroyed
        // because running is declared later.
        std::future<void> running = std::async(std::launch::async, [&] { c.stage(&stop); });
        // Long enough for the stage to be under way, far from its end.
        ASSERT_EQ(running.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout)
            << c.name << " ended before it could be stopped: the fixture no longer shows the flag";
        // Taken before the flag is set, so the measured time covers the whole delay.
        const Clock::time_point asked = Clock::now();
        stop = true;
        // get() blocks until the stage has ended and rethrows what it threw, so the time checked
        // next includes the unwinding of the stage.
        EXPECT_THROW(running.get(), Stopped) << c.name;
        EXPECT_LT(Clock::now() - asked, stop_bound) << c.name;
    }
}

TEST(StopFlag, AFlagNeverSetChangesNothing)
{
    const FaultSlipData data = data_of(200);
    const std::atomic<bool> never{false};
    InversionOptions options;
    options.weight_number = 2;
    options.stop = &never;
    const RankedRun flagged = rank_data(data, options);
    const RankedRun plain = rank_data(data, 2, FitnessFill::fast, false);
    ASSERT_EQ(flagged.ranked->size(), plain.ranked->size());
    for (std::size_t k = 0; k < plain.ranked->size(); ++k)
        ASSERT_EQ((*flagged.ranked)[k].fitness, (*plain.ranked)[k].fitness) << "rank " << k;
    // Equal fitnesses would hide a changed order among ties; the generations show it.
    EXPECT_EQ(flagged.ranking.generation_of_rank, plain.ranking.generation_of_rank);

    Options asked;
    asked.resamples = 300;
    Options with_flag = asked;
    with_flag.stop = &never;
    // Both answers start from the plain run, so a difference here can come only from the flag in
    // the stages after the ranking.
    const Answer a = answer_of_run(plain, asked), b = answer_of_run(plain, with_flag);
    EXPECT_EQ(a.best.objective, b.best.objective);
    EXPECT_EQ(a.best.state.sigma1.x, b.best.state.sigma1.x);
    EXPECT_EQ(a.best.state.phi, b.best.state.phi);
    ASSERT_EQ(a.resampled.size(), b.resampled.size());
    for (std::size_t r = 0; r < a.resampled.size(); ++r)
        EXPECT_EQ(a.resampled[r].sigma1.z, b.resampled[r].sigma1.z);
    EXPECT_EQ(a.confidence->sigma1, b.confidence->sigma1);
}

} // namespace
} // namespace tarsel::answer
