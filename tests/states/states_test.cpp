// The separation on a few data sets made from known states, run through
// the real inversion: the main paths, the asked-for counts and the errors.
#include "common/error.h"
#include "states/by_hand.h"
#include "states/simulation.h"
#include "states/states.h"
#include "states/two_state_check.h"
#include "testing/answer_testing.h"
#include "testing/known_states.h"
#include "testing/several_states.h"
#include "testing/synthetic_data.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarsel::states {
namespace {

using answer::StressState;
using namespace answer::testing;

// 42 data of normal faulting with sigma3 east-west, 28 of strike-slip with
// sigma1 east-west, 5 degrees of noise.
const Mixture& mixture()
{
    // Built on the first call and shared by the tests that follow; being static, the returned
    // reference stays valid for the whole run.
    static const Mixture m = two_state_mixtures()[1];
    return m;
}

std::unique_ptr<Inverted> mixed(std::uint64_t seed)
{
    // The share 0.6 of 70 data gives 42 to the first state and leaves 28 for the second. The first
    // 42 places hold the first state's data, which the tests rely on when they compare by index.
    return invert(mixed_data_text(mixture(), 70, 0.6, 5.0, seed), 2);
}

answer::Options with_resamples(int resamples)
{
    answer::Options o;
    // Zero switches the resampling off, and then the data carry no membership; the other options
    // keep their defaults.
    o.resamples = resamples;
    return o;
}

TEST(States, TwoPhasesAreFoundSeparatedAndAnswered)
{
    const auto inverted = mixed(11);
    const StatesAnswer a = answer_states(inverted->inversion(), with_resamples(200));
    ASSERT_EQ(a.states.size(), 2u);
    ASSERT_EQ(a.tests.size(), 2u);
    // There is one test for each further state tried: the second state passes, the third is
    // refused, and the search ends there. Two states therefore leave two tests.
    EXPECT_TRUE(a.tests[0].passed);
    EXPECT_FALSE(a.tests[1].passed);
    // The most data first: the first phase's 42.
    EXPECT_GE(a.members[0].size(), a.members[1].size());
    const std::vector<StressState> truth{mixture().first, mixture().second};
    // match[i] is the place in truth of the state found as number i. With the larger phase
    // answered first, the found order must be that of truth, hence {0, 1}.
    const std::vector<int> match = matched_states({a.states[0].best.state, a.states[1].best.state}, truth);
    EXPECT_EQ(match, (std::vector<int>{0, 1}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(close_to(a.states[std::size_t(i)].best.state, truth[std::size_t(match[std::size_t(i)])]));
        // Each answered on its own data, with a confidence and a letter.
        EXPECT_EQ(a.states[std::size_t(i)].data.size(), a.members[std::size_t(i)].size());
        EXPECT_TRUE(a.states[std::size_t(i)].confidence.has_value());
        EXPECT_TRUE(a.states[std::size_t(i)].quality.has_value());
    }
    int own = 0;
    double membership = 0.0;
    for (std::size_t j = 0; j < 70; ++j) {
        const DatumState& d = a.data[j];
        // State numbers in the data start at 1, and 0 means no state, so datum 41 should carry 1
        // and datum 42 should carry 2.
        own += d.state == (j < 42 ? 1 : 2);
        ASSERT_TRUE(d.membership.has_value());
        EXPECT_GE(*d.membership, 0.0);
        EXPECT_LE(*d.membership, 1.0);
        // Adding each share divided by 70 leaves the mean membership over all the data in the sum.
        membership += *d.membership / 70.0;
        if (d.state > 0) {
            // The number d.state counts from 1 while members counts from 0. Both views of the
            // separation must agree on where datum j belongs.
            const std::vector<std::size_t>& m = a.members[std::size_t(d.state - 1)];
            EXPECT_NE(std::find(m.begin(), m.end(), j), m.end());
        }
    }
    // With 5 degrees of noise a few data may fit the other phase or neither, so up to four of the
    // 70 may stray.
    EXPECT_GE(own, 66);
    EXPECT_GT(membership, 0.8);
    // Each datum is either a member of one state or not explained: with 41 and 27 members, 2 would
    // be left over.
    EXPECT_EQ(a.not_explained.size(), 70 - a.members[0].size() - a.members[1].size());
}

TEST(States, OneStateAskedForIsTheAnswerWithoutSeparation)
{
    const auto inverted = mixed(12);
    const answer::Options o = with_resamples(100);
    // The plain answer with the same options is the reference. The comparisons below are exact, so
    // asking for one state must give the identical result, not just a close one.
    const answer::Answer today = answer::answer_question(inverted->inversion(), o);
    StatesOptions one;
    one.states = 1;
    const StatesAnswer a = answer_states(inverted->inversion(), o, one);
    ASSERT_EQ(a.states.size(), 1u);
    EXPECT_TRUE(a.tests.empty());
    const answer::Answer& s = a.states.front();
    EXPECT_EQ(s.best.objective, today.best.objective);
    EXPECT_EQ(s.best.state.phi, today.best.state.phi);
    EXPECT_EQ(s.quality, today.quality);
    ASSERT_EQ(s.data.size(), today.data.size());
    // A datum is left without a state exactly when the plain answer puts it beyond the limit or
    // finds no shear on its plane.
    for (std::size_t j = 0; j < s.data.size(); ++j)
        EXPECT_EQ(a.data[j].state == 0, today.data[j].beyond_limit || today.data[j].fit.no_shear);
}

TEST(States, TheCountAskedForIsKeptWithoutATest)
{
    const auto inverted = mixed(13);
    StatesOptions two;
    two.states = 2;
    const StatesAnswer a = answer_states(inverted->inversion(), with_resamples(0), two);
    EXPECT_EQ(a.states.size(), 2u);
    EXPECT_TRUE(a.tests.empty());
    // Without resamples no share is claimed.
    EXPECT_FALSE(a.data.front().membership.has_value());
}

TEST(States, OneStatesScatterIsNotSplitOff)
{
    for (const double noise : {5.0, 15.0}) {
        const auto inverted = invert(synthetic_data_text(random_state(21), {60, 21, noise}), 2);
        const StatesAnswer a = answer_states(inverted->inversion(), with_resamples(0));
        EXPECT_EQ(a.states.size(), 1u) << noise << " degrees";
        // The single failed test shows that a second state was tried and refused, not that the
        // step was skipped.
        ASSERT_EQ(a.tests.size(), 1u);
        EXPECT_FALSE(a.tests[0].passed);
    }
}

TEST(States, WrongOptionsAndCountsThatCannotBeHadAreErrors)
{
    const auto inverted = mixed(14);
    StatesOptions six;
    six.states = 6;
    // Six states of four data would need only 24 of the 70, so it is the count itself that is
    // refused here.
    EXPECT_THROW(answer_states(inverted->inversion(), with_resamples(0), six), Error);
    answer::Inversion no_grid = inverted->inversion();
    // Only this copy loses its ranking; the inversion it came from is untouched.
    no_grid.ranked = nullptr;
    EXPECT_THROW(answer_states(no_grid, with_resamples(0)), Error);
    // Twelve data cannot give five states four data each.
    const auto few = invert(synthetic_data_text(random_state(22), {12, 22, 5.0}), 2);
    StatesOptions five;
    five.states = 5;
    EXPECT_THROW(answer_states(few->inversion(), with_resamples(0), five), Error);
}

TEST(States, FewDataAreOneState)
{
    // Four data cannot be cut into two states of four, while eight just could, and must still stay
    // one.
    for (const int count : {4, 8}) {
        const auto inverted = invert(synthetic_data_text(random_state(24), {count, 24, 5.0}), 2);
        const StatesAnswer a = answer_states(inverted->inversion(), with_resamples(0));
        EXPECT_EQ(a.states.size(), 1u) << count << " data";
        EXPECT_EQ(a.data.size(), std::size_t(count));
    }
}

TEST(States, TheSameOnAnyThreadCount)
{
    const auto inverted = mixed(17);
    // Some resamples are drawn so that the memberships below have values to compare, not just the
    // states.
    answer::Options one = with_resamples(50), three = with_resamples(50);
    one.threads = 1;
    three.threads = 3;
    const StatesAnswer a = answer_states(inverted->inversion(), one);
    const StatesAnswer b = answer_states(inverted->inversion(), three);
    // The sizes must agree first, because the loops below index both answers with the bounds of
    // one.
    ASSERT_EQ(a.states.size(), b.states.size());
    ASSERT_EQ(a.tests.size(), b.tests.size());
    for (std::size_t t = 0; t < a.tests.size(); ++t) {
        EXPECT_EQ(a.tests[t].gain, b.tests[t].gain);
        EXPECT_EQ(a.tests[t].simulated, b.tests[t].simulated);
    }
    for (std::size_t j = 0; j < a.data.size(); ++j) {
        EXPECT_EQ(a.data[j].state, b.data[j].state);
        EXPECT_EQ(a.data[j].membership, b.data[j].membership);
    }
    for (std::size_t k = 0; k < a.states.size(); ++k)
        EXPECT_EQ(a.states[k].best.objective, b.states[k].best.objective);
}

TEST(Simulation, NullSetsCarryTheStatesOwnScatter)
{
    const StressState state = random_state(31);
    for (const double noise : {0.0, 10.0}) {
        const FaultSlipData data = answer::synthetic_data(state, {40, 31, noise});
        const std::vector<int> nearest = nearest_states(data, {state});
        const FaultSlipData null_set = simulated_data(data, {state}, nearest, 1, 0);
        const geometry::Matrix t = answer::reduced_tensor(state);
        std::vector<double> misfits;
        // These are the misfits of the data to their own state, the pool against which each
        // simulated misfit is checked.
        for (const FaultSlipDatum& d : data)
            misfits.push_back(answer::misfit_angle(t, answer::plane_slip_of(d)));
        for (std::size_t j = 0; j < data.size(); ++j) {
            // A simulated datum keeps its fault plane; its slip is what is drawn anew.
            EXPECT_EQ(null_set[j].normal.x, data[j].normal.x);
            // Its misfit is one of the data's own (to float precision).
            const double m = answer::misfit_angle(t, answer::plane_slip_of(null_set[j]));
            // Misfit angles are in radians and at most pi, so 10 exceeds any difference and the
            // first comparison replaces it.
            double nearest_misfit = 10.0;
            for (const double d : misfits)
                nearest_misfit = std::min(nearest_misfit, std::fabs(d - m));
            EXPECT_LT(nearest_misfit, 1e-5) << noise << " degrees, datum " << j;
        }
    }
}

TEST(ByHand, TheFirstAnswersDataAreTakenAwayBeforeTheRestIsInverted)
{
    const auto inverted = mixed(15);
    // The separation by hand starts from the data alone, so its first state comes from an
    // inversion of its own.
    const ByHand b = separated_by_hand(inverted->run.data, with_resamples(0));
    ASSERT_GE(b.states.size(), 2u);
    // The first state is the answer of all the data; every datum it
    // explains is its own.
    const answer::Answer all = answer::answer_question(inverted->inversion(), with_resamples(0));
    EXPECT_EQ(b.states.front().best.objective, all.best.objective);
    // State 1 must hold exactly the data that the answer to all the data explains: within the
    // limit and with shear on their plane.
    for (std::size_t j = 0; j < all.data.size(); ++j)
        EXPECT_EQ(b.state[j] == 1, !all.data[j].beyond_limit && !all.data[j].fit.no_shear);
    EXPECT_THROW(separated_by_hand(inverted->run.data, with_resamples(0), 6), Error);
}

TEST(TwoStateCheck, TellsTwoPhasesFromOne)
{
    const answer::Options o = with_resamples(0);
    const auto two = mixed(16);
    const answer::Answer a = answer::answer_question(two->inversion(), o);
    const TwoStateCheck c = two_state_check(a, two->run.data, *two->run.ranked, o);
    EXPECT_TRUE(c.two_better);
    // The second phase has 28 data, so six is a loose floor that leaves room for scatter and for
    // data the first state explains as well.
    EXPECT_GE(c.second_explains, 6u);
    EXPECT_EQ(c.simulated.size(), std::size_t(check_simulations));

    const auto one = invert(synthetic_data_text(random_state(23), {60, 23, 10.0}), 2);
    const answer::Answer b = answer::answer_question(one->inversion(), o);
    EXPECT_FALSE(two_state_check(b, one->run.data, *one->run.ranked, o).two_better);
    // The answer is of 70 data and the data given are 60, so the two do not belong together and
    // the check must refuse them.
    EXPECT_THROW(two_state_check(a, one->run.data, *one->run.ranked, o), Error);
}

} // namespace
} // namespace tarsel::states
