// The answer's measurements.
//
//   tarsel_answer_bench leading [--resamples N] [--seeds N] [--only TEXT] FILE...
//     How deep in the ranked grid the resamples' bests lie when all 59400
//     grid states are scored, for the data files given and for generated
//     data (known tensors with noise, and random slips), under each weight
//     function: the share of resamples that scoring only the last M lines
//     of the result file would give another best, for several M and for
//     the count chosen (leading_candidate_count); where that leaves grid
//     states out, how much the confidence about the best grid state moves.
//     --only keeps the data sets whose name holds TEXT.
//
//   tarsel_answer_bench speed [--sizes 1000,32767] [--resamples 1000]
//                             [--repetitions 3] [--weight 2] [--threads 0]
//     The answer's own time after an inversion of generated data (a
//     strike-slip state, 10 degrees of noise): gathering the leading
//     candidates, then answer_question, with the refinement, the shear
//     rule on the candidates' entries and the resampling also timed
//     apart; medians of the repetitions, with the processors at hand and
//     the load average before and after.
//
//   tarsel_answer_bench scoring [RESAMPLES [CANDIDATES [DATA [THREADS]]]]
//     The resampled scoring alone, on random entries.
//
//   tarsel_answer_bench coverage [--conditions N:NOISE,...] [--sets N]
//                                [--resamples N] [--seed N] [--threads N]
//                                [--min-shear S]
//     How often the 95% and 68% cones and intervals hold the true axes,
//     Phi and SHmax of data made from random known states
//     (testing/coverage.h), a line for each data count and noise.
//   tarsel_answer_bench quality [--sets N] [--resamples N] [--rows]
//     The quality letter on data made from known states: N sets (50) of
//     each size and noise from states of random orientation and Phi, and of
//     each mixture of two states; how many sets get each letter and, with
//     --rows, each set's facts as CSV, to tune the bounds from.
//   tarsel_answer_bench starts [--sets 1000] [--count 10] [--noise 10]
//                              [--weight 2] [--starts 0,10] [--many 200]
//     How often the refinement from a number of starts (0: the count chosen
//     for the data, refinement_start_count) misses a better state of its
//     objective that many starts find: sets of generated data from random
//     states (random axes, Phi 0.05 to 0.95), each inverted and refined.
#include "answer/answer.h"
#include "answer/confidence.h"
#include "answer/refine.h"
#include "answer/resample_step.h"
#include "answer/resampling.h"
#include "testing/answer_testing.h"
#include "testing/coverage.h"
#include "testing/inversion_run.h"
#include "testing/known_states.h"
#include "testing/synthetic_data.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using namespace tarsel;
using namespace tarsel::answer;

geometry::Vector axis(double trend, double plunge)
{
    return geometry::unit_vector({trend, plunge});
}

StressState state_from(double t1, double p1, double t3, double p3, double phi)
{
    const geometry::Vector s1 = axis(t1, p1), s3 = axis(t3, p3);
    return {s1, geometry::cross(s3, s1), s3, phi};
}

struct Set {
    std::string name;
    std::string text;
    std::string file;
};

struct Tensor {
    const char* name;
    StressState state;
};
const Tensor tensors[] = {
    {"normal", state_from(0, 90, 120, 0, 0.5)},
    {"thrust", state_from(40, 0, 0, 90, 0.3)},
    {"strike-slip", state_from(75, 0, 165, 0, 0.6)},
    {"oblique", state_from(200, 35, 320, 35, 0.2)},
};

Set generated_set(const Tensor& t, int n, double noise, std::uint64_t seed, const char* name_format)
{
    SyntheticData o;
    o.count = n;
    o.seed = seed;
    o.noise = noise;
    char name[100];
    std::snprintf(name, sizeof name, name_format, t.name, n, noise);
    return {name, synthetic_data_text(t.state, o), ""};
}

// One state each, from noise-free to 20 degrees of noise.
void add_single_state_sets(std::vector<Set>& sets, std::uint64_t& seed)
{
    for (int n : {10, 20, 40, 100, 1000})
        for (double noise : {0.0, 5.0, 10.0, 20.0})
            for (const Tensor& t : tensors)
                if (n < 1000 || noise == 10.0)
                    sets.push_back(generated_set(t, n, noise, seed++, "%s n=%d noise=%g"));
}

// Two stress states in one data set, as faults of two tectonic phases
// measured together: the resampled bests may jump between them.
void add_mixed_sets(std::vector<Set>& sets, std::uint64_t& seed)
{
    for (int n : {40, 100, 300, 1000})
        for (int share : {50, 67})
            for (int pair = 0; pair < 2; ++pair) {
                SyntheticData a, b;
                a.count = n * share / 100;
                b.count = n - a.count;
                a.noise = b.noise = 10.0;
                a.seed = seed++;
                b.seed = seed++;
                char name[100];
                std::snprintf(name, sizeof name, "mixed %s+%s %d%% n=%d", tensors[pair].name, tensors[pair + 2].name,
                              share, n);
                sets.push_back(
                    {name,
                     synthetic_data_text(tensors[pair].state, a) + synthetic_data_text(tensors[pair + 2].state, b),
                     ""});
            }
}

// Very noisy sets, and slips at random on planes at random.
void add_noisy_and_random_sets(std::vector<Set>& sets, std::uint64_t& seed)
{
    for (int n : {300, 1000})
        for (const Tensor& t : tensors)
            sets.push_back(generated_set(t, n, 30.0, seed++, "%s n=%d noise=%g"));
    for (int n : {10, 20, 40, 100, 1000})
        for (int k = 0; k < (n == 1000 ? 1 : 4); ++k) {
            SyntheticData o;
            o.count = n;
            o.seed = seed++;
            o.random_slip = true;
            char name[100];
            std::snprintf(name, sizeof name, "random n=%d #%d", n, k + 1);
            sets.push_back({name, synthetic_data_text(tensors[0].state, o), ""});
        }
}

std::vector<Set> generated_sets()
{
    std::vector<Set> sets;
    std::uint64_t seed = 11;
    add_single_state_sets(sets, seed);
    add_mixed_sets(sets, seed);
    add_noisy_and_random_sets(sets, seed);
    return sets;
}

// How deep in the ranking the resamples' bests lie, for one set and weight
// function, and how much leaving out all but the chosen leading candidates
// moves the confidence.
constexpr int depth_limits[6] = {256, 512, 1024, 2048, 4096, 8192};
struct LeadingRow {
    long long draws = 0, beyond[6] = {}, changed = 0;
    int deepest = 0, chosen = 0;
    // The largest change of a cone or of the SHmax interval (degrees), of
    // the Phi interval, and of the SHmax deviation.
    double cone_change = 0.0, phi_change = 0.0, deviation_change = 0.0;
};

// The confidence from every candidate (a) against the chosen leading ones
// (b), folded into the row's largest changes.
void add_confidence_change(LeadingRow& row, const Confidence& a, const Confidence& b)
{
    for (double d : {a.sigma1 - b.sigma1, a.sigma2 - b.sigma2, a.sigma3 - b.sigma3, a.shmax_width - b.shmax_width})
        row.cone_change = std::max(row.cone_change, std::fabs(d));
    row.phi_change = std::max({row.phi_change, std::fabs(a.phi_low - b.phi_low), std::fabs(a.phi_high - b.phi_high)});
    if (a.shmax_deviation && b.shmax_deviation)
        row.deviation_change = std::max(row.deviation_change, std::fabs(*a.shmax_deviation - *b.shmax_deviation));
}

LeadingRow leading_row(const InversionRun& run, int resamples, int seeds)
{
    const LeadingCandidates all =
        leading_candidates(run.table.data(), run.data.size(), run.ranking.generation_of_rank, grid_point_count);
    LeadingRow row;
    row.chosen = leading_candidate_count(run.data.size());
    const LeadingCandidates leading =
        leading_candidates(run.table.data(), run.data.size(), run.ranking.generation_of_rank, row.chosen);
    const StressState top = state_of((*run.ranked)[grid_point_count - 1]);
    // Of the grid states themselves: what the count of candidates changes,
    // before any step from them.
    const auto grid_confidence = [&](const std::vector<std::int32_t>& ranks, int seed) {
        std::vector<StressState> states;
        for (std::int32_t rank : ranks)
            states.push_back(state_of((*run.ranked)[std::size_t(rank)]));
        return confidence_of(top, states, ranks, 95.0, std::uint64_t(seed));
    };
    for (int seed = 1; seed <= seeds; ++seed) {
        const std::vector<std::int32_t> bests = resampled_best_ranks(all, resamples, std::uint64_t(seed));
        for (std::int32_t rank : bests) {
            const int depth = grid_point_count - 1 - rank;
            row.deepest = std::max(row.deepest, depth);
            for (int k = 0; k < 6; ++k)
                row.beyond[k] += depth >= depth_limits[k];
            row.changed += depth >= row.chosen;
        }
        if (row.chosen < grid_point_count)
            add_confidence_change(row, grid_confidence(bests, seed),
                                  grid_confidence(resampled_best_ranks(leading, resamples, std::uint64_t(seed)), seed));
    }
    row.draws = (long long)resamples * seeds;
    return row;
}

void print_leading_row(const std::string& name, std::size_t n, int w, const LeadingRow& row)
{
    std::printf("%-34s %5zu %2d %7lld %9d", name.substr(name.size() > 34 ? name.size() - 34 : 0).c_str(), n, w,
                row.draws, row.deepest);
    for (long long b : row.beyond)
        std::printf(" %12lld", b);
    std::printf(" %7d %7lld", row.chosen, row.changed);
    if (row.chosen < grid_point_count)
        std::printf(" %6.1f %6.2f %6.1f", row.cone_change, row.phi_change, row.deviation_change);
    std::printf("\n");
    std::fflush(stdout);
}

int leading(int argc, char** argv)
{
    int resamples = 1000, seeds = 2;
    std::string only;
    std::vector<Set> sets;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--resamples") && i + 1 < argc)
            resamples = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--seeds") && i + 1 < argc)
            seeds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = argv[++i];
        else
            sets.push_back({argv[i], "", argv[i]});
    }
    for (Set& s : generated_sets())
        sets.push_back(std::move(s));
    std::erase_if(sets, [&](const Set& s) { return s.name.find(only) == std::string::npos; });
    std::printf("%-34s %5s %2s %7s %9s", "data", "n", "w", "draws", "deepest");
    for (int m : depth_limits)
        std::printf(" %7s%-5d", "M=", m);
    std::printf(" %7s %7s %6s %6s %6s\n", "chosen", "changed", "cones", "phi", "sd");
    LeadingRow total;
    for (const Set& s : sets)
        for (int w = 1; w <= 4; ++w) {
            const InversionRun run = s.file.empty() ? run_inversion_on_text(s.text, w) : run_inversion(s.file, w);
            const LeadingRow row = leading_row(run, resamples, seeds);
            print_leading_row(s.name, run.data.size(), w, row);
            total.draws += row.draws;
            total.deepest = std::max(total.deepest, row.deepest);
            for (int k = 0; k < 6; ++k)
                total.beyond[k] += row.beyond[k];
            total.changed += row.changed;
        }
    std::printf("%-34s %5s %2s %7lld %9d", "all", "", "", total.draws, total.deepest);
    for (long long b : total.beyond)
        std::printf(" %12lld", b);
    std::printf(" %7s %7lld\n", "", total.changed);
    return 0;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string load_average()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::vector<int> list_of(const char* text)
{
    std::vector<int> values;
    std::stringstream s(text);
    std::string item;
    while (std::getline(s, item, ','))
        values.push_back(std::stoi(item));
    return values;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double process_cpu_seconds()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// How many processors the machine gives right now: one busy thread per
// core for half a second, their processor time over the time that passed.
double processors_at_hand()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double cpu0 = process_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> busy;
    for (unsigned i = 0; i < cores; ++i)
        busy.emplace_back([start] {
            volatile double x = 0.0;
            while (seconds_since(start) < 0.5)
                for (int k = 0; k < 10000; ++k)
                    x = x + 1.0;
        });
    for (std::thread& t : busy)
        t.join();
    return (process_cpu_seconds() - cpu0) / seconds_since(start);
}

// The answer's parts at one size, each the median of its repetitions.
struct SpeedRow {
    double inversion = 0.0, leading = 0.0, refine = 0.0, rule = 0.0, resample = 0.0, steps = 0.0, answer = 0.0,
           total = 0.0;
};

std::optional<SpeedRow> speed_row(int n, int resamples, int repetitions, int weight, int threads)
{
    SyntheticData o;
    o.count = n;
    o.seed = 2024;
    o.noise = 10.0;
    auto start = std::chrono::steady_clock::now();
    const InversionRun run = run_inversion_on_text(synthetic_data_text(state_from(75, 0, 165, 0, 0.6), o), weight);
    SpeedRow row;
    row.inversion = seconds_since(start);
    std::vector<double> t_leading, t_refine, t_rule, t_resample, t_step, t_answer, t_total;
    for (int k = 0; k < repetitions; ++k) {
        start = std::chrono::steady_clock::now();
        const LeadingCandidates leading =
            leading_candidates(run.table.data(), run.data.size(), run.ranking.generation_of_rank,
                               leading_candidate_count(run.data.size()), threads);
        t_leading.push_back(seconds_since(start));

        Options options;
        options.weight_number = weight;
        options.resamples = resamples;
        options.threads = threads;
        start = std::chrono::steady_clock::now();
        const Answer answer = answer_question({&run.data, run.ranked, &leading}, options);
        t_answer.push_back(seconds_since(start));
        t_total.push_back(t_leading.back() + t_answer.back());
        if (answer.data.size() != run.data.size())
            return std::nullopt;

        // The long parts of answer_question again, apart.
        start = std::chrono::steady_clock::now();
        refine(*run.ranked, plane_slips_of(run.data), double_weight_function(weight), threads);
        t_refine.push_back(seconds_since(start));
        start = std::chrono::steady_clock::now();
        with_shear_rule(leading, *run.ranked, plane_slips_of(run.data), threads);
        t_rule.push_back(seconds_since(start));
        start = std::chrono::steady_clock::now();
        const std::vector<std::int32_t> bests = resampled_best_ranks(leading, resamples, 1, threads);
        t_resample.push_back(seconds_since(start));
        std::vector<StressState> grid_bests;
        for (std::int32_t rank : bests)
            grid_bests.push_back(state_of((*run.ranked)[std::size_t(rank)]));
        start = std::chrono::steady_clock::now();
        stepped_states(answer.best.state, grid_bests, plane_slips_of(run.data), double_weight_function(weight), 1,
                       threads);
        t_step.push_back(seconds_since(start));
    }
    row.leading = median(t_leading);
    row.refine = median(t_refine);
    row.rule = median(t_rule);
    row.resample = median(t_resample);
    row.steps = median(t_step);
    row.answer = median(t_answer);
    row.total = median(t_total);
    return row;
}

int speed(int argc, char** argv)
{
    std::vector<int> sizes{1000, 32767};
    int resamples = 1000, repetitions = 3, weight = 2, threads = 0;
    for (int i = 0; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sizes"))
            sizes = list_of(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--resamples"))
            resamples = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--repetitions"))
            repetitions = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--weight"))
            weight = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--threads"))
            threads = std::atoi(argv[i + 1]);
    }
    std::printf("load average at the start: %s; processors at hand: %.2f\n", load_average().c_str(),
                processors_at_hand());
    std::printf("%6s %10s %9s %9s %9s %9s %9s %9s %9s\n", "data", "inversion", "leading", "refine", "rule", "resample",
                "steps", "answer", "total");
    std::printf("%6s %10s %9s %9s %9s %9s %9s %9s %9s\n", "", "(s, once)", "(s)", "(s)", "(s)", "(s)", "(s)", "(s)",
                "(s)");
    for (const int n : sizes) {
        const std::optional<SpeedRow> r = speed_row(n, resamples, repetitions, weight, threads);
        if (!r)
            return 1;
        std::printf("%6d %10.3f %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f\n", n, r->inversion, r->leading, r->refine,
                    r->rule, r->resample, r->steps, r->answer, r->total);
        std::fflush(stdout);
    }
    std::printf("load average at the end: %s; processors at hand: %.2f\n", load_average().c_str(),
                processors_at_hand());
    return 0;
}

// The scoring alone, on random entries: resamples x candidates x data.
int scoring(int argc, char** argv)
{
    const int resamples = argc > 0 ? std::atoi(argv[0]) : 128;
    const int candidates = argc > 1 ? std::atoi(argv[1]) : 8192;
    const int n = argc > 2 ? std::atoi(argv[2]) : 32767;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 0;
    LeadingCandidates leading;
    leading.data_count = std::size_t(n);
    leading.stride = row_stride(std::size_t(n));
    for (int c = 0; c < candidates; ++c)
        leading.rank.push_back(grid_point_count - candidates + c);
    leading.entries.assign(std::size_t(candidates) * leading.stride, 0);
    std::uint64_t x = 1;
    for (int c = 0; c < candidates; ++c)
        for (int j = 0; j < n; ++j) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            leading.entries[std::size_t(c) * leading.stride + std::size_t(j)] = std::int8_t(int(x >> 33) % 201 - 100);
        }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::int32_t> bests = resampled_best_ranks(leading, resamples, 1, threads);
    const double t = seconds_since(start);
    std::printf("%d resamples x %d candidates x %d data: %.3f s, %.1f G products/s (best of first %d)\n", resamples,
                candidates, n, t, double(resamples) * candidates * n / t * 1e-9, bests[0]);
    return 0;
}

// One condition of the quality's measurement: sets of one kind.
struct QualityCondition {
    std::string name;
    int count;
    double noise;
    int mixture; // -1: one state of random orientation
};

int quality(int argc, char** argv)
{
    int sets = 50, resamples = 1000;
    bool rows = false;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sets") && i + 1 < argc)
            sets = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--resamples") && i + 1 < argc)
            resamples = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--rows"))
            rows = true;
        else {
            std::fprintf(stderr, "tarsel_answer_bench quality: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    std::vector<QualityCondition> conditions;
    for (int n : {10, 15, 25, 40, 100})
        for (double noise : {5.0, 10.0, 20.0})
            conditions.push_back({"one state", n, noise, -1});
    const std::vector<testing::Mixture> mixtures = testing::two_state_mixtures();
    for (int m = 0; m < int(mixtures.size()); ++m)
        for (int n : {40, 100})
            conditions.push_back({std::string("60/40 ") + mixtures[std::size_t(m)].name, n, 5.0, m});
    if (rows)
        std::printf("condition,data,noise,seed,letter,distinct,unexplained,sigma1,sigma2,sigma3,phi_width,"
                    "shmax_deviation,free1,free2,free3,mean_misfit\n");
    else
        std::printf("| sets | data | noise | A | B | C | D | E |\n|---|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const QualityCondition& c : conditions) {
        int letters[5] = {};
        for (int k = 0; k < sets; ++k) {
            const std::uint64_t seed = std::uint64_t(1000 * c.count + 10 * int(c.noise) + 100000 * (c.mixture + 1) + k);
            const std::string text =
                c.mixture < 0 ? synthetic_data_text(testing::random_state(seed), {c.count, seed, c.noise})
                              : testing::mixed_data_text(mixtures[std::size_t(c.mixture)], c.count, 0.6, c.noise, seed);
            const auto inverted = testing::invert(text, 2);
            Options options;
            options.resamples = resamples;
            const Answer a = answer_question(inverted->inversion(), options);
            ++letters[*a.quality - 'A'];
            if (rows) {
                const QualityFacts& f = *a.quality_facts;
                std::printf("%s,%d,%g,%llu,%c,%zu,%.4f,%.2f,%.2f,%.2f,%.3f,%.2f,%d,%d,%d,%.2f\n", c.name.c_str(),
                            c.count, c.noise, (unsigned long long)seed, *a.quality, f.distinct_data,
                            f.unexplained_share(), f.sigma1, f.sigma2, f.sigma3, f.phi_width,
                            f.shmax_deviation.value_or(-1.0), int(f.free.sigma1), int(f.free.sigma2),
                            int(f.free.sigma3), a.best.mean_misfit);
                std::fflush(stdout);
            }
        }
        if (!rows)
            std::printf("| %s | %d | %g | %d | %d | %d | %d | %d |\n", c.name.c_str(), c.count, c.noise, letters[0],
                        letters[1], letters[2], letters[3], letters[4]);
    }
    return 0;
}

// How often the refinement from one number of starts falls short of many.
struct StartsTally {
    int missed = 0, missed_by_a_hundredth = 0;
    double worst_gain = 0.0, worst_misfit = 0.0, seconds = 0.0;
};

// One set's refinement from each number of starts against the best of many.
void tally_starts(const StressState& truth, int set, const InversionRun& run, DoubleWeightFunction w, int many,
                  const std::vector<int>& counts, std::vector<StartsTally>& tallies)
{
    const std::vector<PlaneSlip> planes = plane_slips_of(run.data);
    RefinementTolerances t;
    t.starts = many;
    const Refinement best = refine(*run.ranked, planes, w, 1, t);
    for (std::size_t k = 0; k < counts.size(); ++k) {
        t.starts = counts[k];
        const auto start = std::chrono::steady_clock::now();
        const Refinement r = refine(*run.ranked, planes, w, 1, t);
        tallies[k].seconds += seconds_since(start);
        // A better state: more than rounding and the polish's own
        // tolerance apart.
        const double gain = best.objective - r.objective;
        if (!(gain > 1e-6 * std::max(1.0, std::fabs(best.objective))))
            continue;
        ++tallies[k].missed;
        tallies[k].missed_by_a_hundredth += gain > 0.01;
        if (gain > 0.01) {
            const geometry::TrendPlunge a1 = geometry::axis_of(truth.sigma1), a3 = geometry::axis_of(truth.sigma3);
            std::printf("set %d (seed %d), %d starts: sigma1 %.6f/%.6f sigma3 %.6f/%.6f Phi %.6f, missed by %.4f\n",
                        set, set + 1, counts[k], a1.trend, a1.plunge, a3.trend, a3.plunge, truth.phi, gain);
        }
        tallies[k].worst_gain = std::max(tallies[k].worst_gain, gain);
        const double d = mean_misfit(reduced_tensor(r.state), planes) - mean_misfit(reduced_tensor(best.state), planes);
        tallies[k].worst_misfit = std::max(tallies[k].worst_misfit, std::fabs(d));
    }
}

int starts(int argc, char** argv)
{
    int sets = 1000, count = 10, weight = 2, many = 200;
    double noise = 10.0;
    std::vector<int> counts{0, 10};
    for (int i = 0; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sets"))
            sets = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--count"))
            count = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--noise"))
            noise = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--weight"))
            weight = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--starts"))
            counts = list_of(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--many"))
            many = std::atoi(argv[i + 1]);
    }
    const DoubleWeightFunction w = double_weight_function(weight);
    std::vector<StartsTally> tallies(counts.size());
    std::uint64_t x = 20261219;
    for (int set = 0; set < sets; ++set) {
        SyntheticData o;
        o.count = count;
        o.seed = std::uint64_t(set + 1);
        o.noise = noise;
        const StressState truth = testing::random_state_in_sequence(x);
        const InversionRun run = run_inversion_on_text(synthetic_data_text(truth, o), weight);
        tally_starts(truth, set, run, w, many, counts, tallies);
    }
    std::printf("%d sets of %d data, noise %g degrees, weight %d, against %d starts\n", sets, count, noise, weight,
                many);
    std::printf("(missed: a better objective by more than 1e-6 of it; by 0.01: by more than a hundredth of one "
                "datum's weight; misfit: the largest change of the mean misfit where missed)\n");
    std::printf("%8s %8s %8s %8s %12s %14s %12s\n", "starts", "used", "missed", "by 0.01", "worst gain", "misfit (deg)",
                "ms a set");
    for (std::size_t k = 0; k < counts.size(); ++k)
        std::printf("%8d %8d %8d %8d %12.4f %14.2f %12.2f\n", counts[k],
                    counts[k] > 0 ? counts[k] : refinement_start_count(std::size_t(count)), tallies[k].missed,
                    tallies[k].missed_by_a_hundredth, tallies[k].worst_gain, tallies[k].worst_misfit,
                    1e3 * tallies[k].seconds / sets);
    return 0;
}

// One line of the coverage table per condition: data count, noise, sets,
// sets with a free axis, then the coverage (percent) of each quantity at
// 95% and at 68%, the median 95% sigma1 cone and Phi width.
int coverage(int argc, char** argv)
{
    int sets = 100, resamples = 1000, threads = 0;
    double min_shear = 0.1;
    std::uint64_t seed = 1;
    std::vector<std::pair<int, double>> conditions;
    for (int i = 0; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sets"))
            sets = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--resamples"))
            resamples = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--threads"))
            threads = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seed"))
            seed = std::uint64_t(std::atoll(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--min-shear"))
            min_shear = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--conditions")) {
            // n:noise,n:noise,...
            std::stringstream list(argv[i + 1]);
            for (std::string item; std::getline(list, item, ',');)
                conditions.push_back({std::atoi(item.c_str()), std::atof(item.substr(item.find(':') + 1).c_str())});
        }
    }
    if (conditions.empty())
        conditions = {{20, 5}, {20, 20}, {100, 10}, {1000, 5}, {1000, 20}, {40, 10}};
    std::printf("| data | noise | sets | free | 95%%: s1 | s2 | s3 | Phi | SHmax | 68%%: s1 | s2 | s3 | Phi | SHmax | "
                "95%% s1 cone | 95%% Phi width |\n");
    testing::Coverage total;
    for (const auto& [n, noise] : conditions) {
        testing::CoverageCondition c;
        c.data = n;
        c.noise = noise;
        c.sets = sets;
        c.seed = seed + std::uint64_t(n) * 1000 + std::uint64_t(noise);
        c.resamples = resamples;
        c.threads = threads;
        c.min_shear = min_shear;
        const auto t0 = std::chrono::steady_clock::now();
        const testing::Coverage k = testing::coverage_of(c);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("| %d | %g | %d | %d |", n, noise, k.sets, k.free);
        for (int level = 0; level < 2; ++level)
            for (int q = 0; q < testing::quantities; ++q)
                std::printf(" %.1f |", k.share(level, q));
        std::printf(" %.1f | %.3f |  (%.1f s)\n", k.median_sigma1, k.median_phi_width, seconds);
        std::fflush(stdout);
        total.sets += k.sets;
        total.free += k.free;
        for (std::size_t level = 0; level < 2; ++level)
            for (std::size_t q = 0; q < std::size_t(testing::quantities); ++q) {
                total.counted[level][q] += k.counted[level][q];
                total.held[level][q] += k.held[level][q];
            }
    }
    std::printf("| all | | %d | %d |", total.sets, total.free);
    for (int level = 0; level < 2; ++level)
        for (int q = 0; q < testing::quantities; ++q)
            std::printf(" %.1f |", total.share(level, q));
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && !std::strcmp(argv[1], "leading"))
        return leading(argc - 2, argv + 2);
    if (argc >= 2 && !std::strcmp(argv[1], "scoring"))
        return scoring(argc - 2, argv + 2);
    if (argc >= 2 && !std::strcmp(argv[1], "speed"))
        return speed(argc - 2, argv + 2);
    if (argc >= 2 && !std::strcmp(argv[1], "coverage"))
        return coverage(argc - 2, argv + 2);
    if (argc >= 2 && !std::strcmp(argv[1], "quality"))
        return quality(argc - 2, argv + 2);
    if (argc >= 2 && !std::strcmp(argv[1], "starts"))
        return starts(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: tarsel_answer_bench leading [--resamples N] [--seeds N] [--only TEXT] FILE...\n"
                         "       tarsel_answer_bench speed [--sizes N,...] [--resamples N] [--repetitions N]\n"
                         "                                 [--weight N] [--threads N]\n"
                         "       tarsel_answer_bench scoring [RESAMPLES [CANDIDATES [DATA [THREADS]]]]\n"
                         "       tarsel_answer_bench coverage [--conditions N:NOISE,...] [--sets N] [--resamples N]\n"
                         "                                    [--seed N] [--threads N]\n"
                         "       tarsel_answer_bench quality [--sets N] [--resamples N] [--rows]\n"
                         "       tarsel_answer_bench starts [--sets N] [--count N] [--noise DEG] [--weight N]\n"
                         "                                  [--starts N,...] [--many N]\n");
    return 2;
}
