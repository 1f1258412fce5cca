// The separation's time and memory.
//
//   taskset -c 12,13 tarsel_states_bench [--sizes 100,1000,10000] [--repetitions 3] [--noise 10]
//   tarsel_states_bench files FILE...
//
// For each size, data made from one state and from two states mixed (60 %
// normal faulting, 40 % strike-slip with sigma1 east-west), each in a child
// process of its own so that its peak memory can be read, run as
// `Tarsel --states auto` runs them: read as the dip direction notation, the
// inversion without a table, the leading candidates scored afresh, the one
// answer (answer_question, 1000 resamples) and the separation with the
// number chosen by the data (answer_states), each the median of the
// repetitions. The separation replaces the one answer, so what it adds is
// the difference. Also the two-state check's time.
//
// With files: what the separation finds in each data file, read as the
// command line reads it, beside the one answer, the two-state check and
// the separation by hand.
#include "answer/answer.h"
#include "answer/resampling.h"
#include "answer/run_answer.h"
#include "inversion.h"
#include "notations/checked_file.h"
#include "notations/notations.h"
#include "states/by_hand.h"
#include "states/states.h"
#include "states/two_state_check.h"
#include "testing/known_states.h"
#include "testing/synthetic_data.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tarsel;
using Clock = std::chrono::steady_clock;

// A steady clock never runs backwards, so the difference cannot be negative.
double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Goes to standard output when help is asked for, and to standard error after a wrong option.
const char* const usage =
    "Usage: tarsel_states_bench [--sizes 100,1000,10000] [--repetitions 3] [--noise 10]\n"
    "       tarsel_states_bench files FILE...\n"
    "Times Tarsel --states auto beside the one answer on data made from one state and from two, each size\n"
    "in a child process of its own (pin it: taskset -c 12,13); with files, what it finds in each.\n";

// The data, their ranked grid and the leading candidates, as the command
// line's run has them (the weight function and the options its defaults).
struct ProgramRun {
    // Owns the data and the ranked grid that the answers below work on.
    RankedRun run;
    answer::LeadingCandidates leading;
    // Hands out pointers into this object, so the ProgramRun must outlive the inversion and stay
    // where it is.
    answer::Inversion inversion() const { return {&run.data, run.ranked, &leading}; }
};

// Repeats the command line's preparation: rank the data over the grid, then take the leading
// candidates from that run. Neither step falls within the times that measure takes.
std::unique_ptr<ProgramRun> program_run(const notations::DataSet& read, const answer::Options& options)
{
    // On the heap the object keeps its address when the pointer is returned, so the pointers made
    // by inversion() stay good for as long as the caller holds it.
    auto p = std::make_unique<ProgramRun>();
    InversionOptions inversion;
    inversion.weight_number = options.weight_number;
    inversion.keep_run = true;
    p->run = rank_data(notations::fault_slip_data(read.data), inversion);
    // The run must be stored before the next line, which reads it to find the candidates.
    p->leading = answer::leading_of_run(p->run, options);
    return p;
}

// Needs at least one value. With two repetitions it gives the slower, v[1], since an even count
// takes the upper middle one.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The seeds and the mixture are constants, so only the count and the noise change the text from
// one call to the next.
std::string data_text(bool two, int count, double noise)
{
    using namespace answer::testing;
    // 0.6 is the share of the first state in the mixture, so of 1000 data about 600 come from it.
    if (two)
        return mixed_data_text(two_state_mixtures()[1], count, 0.6, noise, 7);
    return answer::synthetic_data_text(random_state(7), {count, 7, noise});
}

// One size and kind, in this (child) process; the line it prints.
void measure(bool two, int count, double noise, int repetitions)
{
    // Default options throughout, so the answer, the separation and the check work under the same
    // settings.
    const answer::Options options;
    const std::unique_ptr<ProgramRun> p =
        program_run(notations::read_notation_text(data_text(two, count, noise), notations::ReadOptions{}), options);
    const RankedRun& run = p->run;
    // Points into p, which lives to the end of this function.
    const answer::Inversion inversion = p->inversion();
    std::vector<double> one, several, check;
    std::size_t states = 0;
    // The three timings alternate within each repetition, so a slow spell of the machine tends to
    // touch all of them rather than one column alone.
    for (int r = 0; r < repetitions; ++r) {
        Clock::time_point t = Clock::now();
        const answer::Answer a = answer::answer_question(inversion, options);
        one.push_back(seconds_since(t));
        t = Clock::now();
        const states::StatesAnswer separated = states::answer_states(inversion, options);
        several.push_back(seconds_since(t));
        // Overwritten at each repetition; the table shows the count from the last.
        states = separated.states.size();
        // The tests are told once, and on standard error, so that standard output holds nothing
        // but the table.
        if (r == 0)
            for (const states::FurtherStateTest& test : separated.tests) {
                // A test with states = 1 asks whether a second state is warranted, hence the + 1
                // in the message.
                std::fprintf(stderr, "%d data, %s: state %d gains %lld, fewest data %d, null gains", count,
                             two ? "two" : "one", test.states + 1, (long long)test.gain, test.fewest_data);
                for (const std::int64_t g : test.simulated)
                    std::fprintf(stderr, " %lld", (long long)g);
                std::fprintf(stderr, ": %s\n", test.passed ? "passed" : "failed");
            }
        // The check takes the one answer of this repetition as input, so it comes after it; its
        // time leaves out the making of that answer.
        t = Clock::now();
        states::two_state_check(a, run.data, *run.ranked, options);
        check.push_back(seconds_since(t));
    }
    // The peak covers the whole life of this process, reading and ranking included. A process for
    // each row keeps a large size from hiding the peak of a smaller one after it.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The added time is the difference of the two medians, not the median of the differences.
    // Linux gives ru_maxrss in KiB, so dividing by 1024 makes MiB.
    std::printf("| %d | %s | %zu | %.0f | %.0f | %.0f | %.0f | %.0f |\n", count, two ? "two" : "one", states,
                1000.0 * median(one), 1000.0 * median(several), 1000.0 * (median(several) - median(one)),
                1000.0 * median(check), double(usage.ru_maxrss) / 1024.0);
    // The child ends by _Exit, which need not write out buffered text; without this the row could
    // be lost.
    std::fflush(stdout);
}

// A negative membership means that there is none to tell; the one answer and the states by hand
// pass -1.0.
void print_state(const char* name, const answer::Answer& a, std::size_t count, double membership)
{
    const geometry::TrendPlunge s1 = geometry::axis_of(a.best.state.sigma1),
                                s3 = geometry::axis_of(a.best.state.sigma3);
    // Trends are padded to three digits before the point and plunges to two, so 7.5 and 5 print as
    // 007.5 and 05.0. A missing SHmax prints as none and a missing quality as a dash.
    std::printf("  %s: %zu data, sigma1 %05.1f/%04.1f sigma3 %05.1f/%04.1f Phi %.2f, %s, SHmax %s, mean misfit %.1f, "
                "quality %c",
                name, count, s1.trend, s1.plunge, s3.trend, s3.plunge, a.best.state.phi, a.regime.c_str(),
                a.shmax ? std::to_string(int(std::lround(*a.shmax))).c_str() : "none", a.best.mean_misfit,
                a.quality.value_or('-'));
    if (membership >= 0.0)
        std::printf(", mean membership %.2f", membership);
    std::printf("\n");
}

// Works through the files in order and stops with status 1 at the first that cannot be read or
// ranked; what was printed for those before it stands.
int files(int count, char** names)
{
    const answer::Options options;
    for (int i = 0; i < count; ++i) {
        // Declared outside the try block because the inversion below points into it.
        std::unique_ptr<ProgramRun> p;
        try {
            p = program_run(notations::read_checked_file(names[i], notations::ReadingOptions{}), options);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tarsel_states_bench: %s: %s\n", names[i], e.what());
            return 1;
        }
        const RankedRun& run = p->run;
        const answer::Inversion inversion = p->inversion();
        const answer::Answer one = answer::answer_question(inversion, options);
        std::printf("%s: %zu data\n", names[i], run.data.size());
        // Counts the data within the misfit limit whose plane also has shear under the state; a
        // datum failing either test is left out.
        std::size_t explained = 0;
        for (const answer::DatumAnswer& d : one.data)
            explained += !d.beyond_limit && !d.fit.no_shear;
        print_state("one state", one, explained, -1.0);
        const states::TwoStateCheck check = states::two_state_check(one, run.data, *run.ranked, options);
        std::printf("  two-state check: %zu not explained, the best second state explains %zu, gain %lld against "
                    "%zu null sets: %s\n",
                    check.unexplained, check.second_explains, (long long)check.gain, check.simulated.size(),
                    check.two_better ? "two states better" : "no");
        const states::StatesAnswer a = states::answer_states(inversion, options);
        for (const states::FurtherStateTest& t : a.tests) {
            std::printf("  test of state %d: gain %lld, fewest data %d, null gains", t.states + 1, (long long)t.gain,
                        t.fewest_data);
            for (const std::int64_t g : t.simulated)
                std::printf(" %lld", (long long)g);
            std::printf(": %s\n", t.passed ? "passed" : "failed");
        }
        for (std::size_t k = 0; k < a.states.size(); ++k) {
            // Sums each member's share of the mean: memberships 0.9 and 0.7 give 0.45 + 0.35 =
            // 0.80. A datum without a membership counts as 0, and a state without members never
            // reaches the division.
            double membership = 0.0;
            for (const std::size_t j : a.members[k])
                membership += a.data[j].membership.value_or(0.0) / double(a.members[k].size());
            print_state(("state " + std::to_string(k + 1)).c_str(), a.states[k], a.members[k].size(), membership);
        }
        std::printf("  not explained by any: %zu\n", a.not_explained.size());
        const states::ByHand by_hand = states::separated_by_hand(run.data, options);
        for (std::size_t k = 0; k < by_hand.states.size(); ++k) {
            // The states by hand are numbered from 1 in the list that has a number for each datum,
            // while k starts at 0. Data with a number that matches no state are counted under
            // none.
            const std::size_t n = std::size_t(std::count(by_hand.state.begin(), by_hand.state.end(), int(k + 1)));
            print_state(("by hand " + std::to_string(k + 1)).c_str(), by_hand.states[k], n, -1.0);
        }
    }
    return 0;
}

// Text that is no number becomes 0, which main then refuses as below 10.
std::vector<int> sizes_of(const char* text)
{
    std::vector<int> sizes;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        sizes.push_back(std::atoi(item.c_str()));
    return sizes;
}

} // namespace

// Either reports on files in this process or measures made data in child processes, one after the
// other.
int main(int argc, char** argv)
{
    // Looked for among all arguments before anything else, so help wins even after the word files.
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(usage, stdout);
            return 0;
        }
    if (argc > 1 && !std::strcmp(argv[1], "files"))
        return files(argc - 2, argv + 2);
    std::vector<int> sizes{100, 1000, 10000};
    int repetitions = 3;
    double noise = 10.0;
    for (int i = 1; i < argc; i += 2) {
        // A last option without its value fails every test below and ends in the error message.
        const bool valued = i + 1 < argc;
        if (valued && !std::strcmp(argv[i], "--sizes")) {
            sizes = sizes_of(argv[i + 1]);
        } else if (valued && !std::strcmp(argv[i], "--repetitions")) {
            repetitions = std::max(1, std::atoi(argv[i + 1]));
        } else if (valued && !std::strcmp(argv[i], "--noise")) {
            noise = std::atof(argv[i + 1]);
        } else {
            std::fprintf(stderr, "tarsel_states_bench: %s: not an option or without its value\n%s", argv[i], usage);
            return 2;
        }
    }
    // For example, --sizes 100,abc is read as 100 and 0, and the 0 ends the program with status 2
    // before any child starts.
    if (std::find_if(sizes.begin(), sizes.end(), [](int n) { return n < 10; }) != sizes.end()) {
        std::fprintf(stderr, "tarsel_states_bench: --sizes: sizes of 10 data or more, separated by commas\n");
        return 2;
    }
    std::printf("| data | states made | states found | one answer (ms) | separated (ms) | added (ms) | two-state "
                "check (ms) | peak memory (MiB) |\n|---:|---|---:|---:|---:|---:|---:|---:|\n");
    // Must come before the first fork: a child inherits text still in the buffer, and its own
    // flush would print the heading again.
    std::fflush(stdout);
    for (const int count : sizes)
        for (const bool two : {false, true}) {
            const pid_t pid = ::fork();
            if (pid < 0) {
                std::perror("fork");
                return 1;
            }
            // The child measures one row and ends here, so it neither goes on with the loop nor
            // runs the exit handlers it shares with the parent.
            if (pid == 0) {
                measure(two, count, noise, repetitions);
                std::_Exit(0);
            }
            // Waiting before the next fork keeps two measurements from competing for processors
            // and memory, and keeps the rows in order.
            int status = 0;
            ::waitpid(pid, &status, 0);
            // A child ended by a signal, as after an uncaught exception, counts as failed too, and
            // the remaining sizes are not run.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                return 1;
        }
    return 0;
}
