#include "fast_fill/fast_fill.h"

#include "fast_fill/entry_by_cosine.h"
#include "fast_fill/kernel.h"
#include "fast_fill/misfit_steps.h"
#include "fast_fill/run.h"
#include "fitness.h"

#include "common/stop.h"
#include "common/threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tarsel {

namespace {

using fast_fill::FillContext;
using fast_fill::Tally;

bool is_one_of_the_four(WeightFunction w)
{
    for (int number = 1; number <= weight_function_count; ++number)
        if (w == weight_function(number))
            return true;
    return false;
}

// Every datum as the kernels read it, and whether they may.
void prepare_data(FillContext& fill)
{
    const FaultSlipData& data = *fill.data;
    fill.datums.reserve(data.size());
    fill.orientation_datums.reserve(data.size());
    fill.datum_in_range.reserve(data.size());
    for (const FaultSlipDatum& f : data) {
        fill.datums.push_back(kernel::kernel_datum(f));
        fill.orientation_datums.push_back(
            kernel::orientation_datum(f, fill.lookup ? fill.lookup->orientation_cells().per_unit : 1.0));
        fill.datum_in_range.push_back(kernel::datum_in_range(f));
    }
}

// Deals the runs out to the threads, and stops the dealing when one of them
// fails, keeping the first failure.
//
// Neighbouring runs share a cache line in every column; scored at the same
// time by two threads, the line would pass between their cores datum after
// datum. So the runs are dealt out in stripes: ticket t is run
// (t % threads) stripe + t / threads, and the threads, taking tickets in
// turn, work a stripe apart. Fewer threads than planned (a thread that
// could not be started) still take every ticket between them.
class RunDealer {
public:
    RunDealer(std::size_t runs, int threads, const std::atomic<bool>* asked_to_stop)
        : runs_(runs), threads_(std::size_t(threads)), stripe_((runs + threads_ - 1) / threads_),
          asked_to_stop_(asked_to_stop)
    {}

    // The next run to fill; nothing when every run is dealt or the fill has
    // failed.
    std::optional<std::size_t> next()
    {
        while (!stop_.load(std::memory_order_relaxed) && !stop_asked(asked_to_stop_)) {
            const std::size_t ticket = next_ticket_.fetch_add(1);
            if (ticket >= stripe_ * threads_)
                break;
            const std::size_t r = ticket % threads_ * stripe_ + ticket / threads_;
            if (r < runs_)
                return r;
        }
        return std::nullopt;
    }

    // The share of the runs dealt so far.
    double dealt() const
    {
        return std::min(1.0, double(next_ticket_.load(std::memory_order_relaxed)) / double(stripe_ * threads_));
    }

    // Set once a thread has failed: the others leave their runs at the
    // next datum.
    const std::atomic<bool>& stop() const { return stop_; }

    void fail(std::exception_ptr failure)
    {
        {
            const std::lock_guard<std::mutex> lock(failure_mutex_);
            if (!failure_)
                failure_ = std::move(failure);
        }
        stop_.store(true);
    }

    // On the calling thread, once every thread is joined.
    void rethrow_failure() const
    {
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    const std::size_t runs_, threads_, stripe_;
    std::atomic<std::size_t> next_ticket_{0};
    std::atomic<bool> stop_{false};
    const std::atomic<bool>* asked_to_stop_; // the caller's, read only
    std::mutex failure_mutex_;
    std::exception_ptr failure_;
};

// One thread's part of the fill. Nothing escapes it: a failure goes to the
// dealer, which stops the other threads and hands it to the caller.
void fill_runs(const FillContext& fill, RunDealer& dealer, Tally& tally,
               const std::function<void(double)>* progress = nullptr) noexcept
{
    try {
        // Not cleared: every part is written before it is read, and the rows
        // that only other point sets use are then never touched at all.
        const auto scratch = std::make_unique_for_overwrite<fast_fill::RunScratch>();
        while (const std::optional<std::size_t> r = dealer.next()) {
            fast_fill::fill_run(fill, *r, *scratch, tally, dealer.stop());
            if (progress && *progress)
                (*progress)(dealer.dealt());
        }
    } catch (...) {
        dealer.fail(std::current_exception());
    }
#if defined(__x86_64__)
    // The streamed entries are in memory before the thread is joined.
    _mm_sfence();
#endif
}

// Fills every run on up to `threads` threads, the calling one among them,
// each counting into its own tally; returns how many threads ran. A thread
// that cannot be started leaves its runs to the others. The first exception
// any thread threw is thrown again here, once every thread is joined.
int fill_in_parallel(const FillContext& fill, int threads, std::vector<Tally>& tallies,
                     const std::function<void(double)>& progress, const std::atomic<bool>* stop)
{
    RunDealer dealer(fast_fill::run_count(fill.count), threads, stop);
    // Only the calling thread tells the progress.
    const int ran = run_on_threads(threads, [&](int thread) {
        fill_runs(fill, dealer, tallies[std::size_t(thread)], thread == 0 ? &progress : nullptr);
    });
    dealer.rethrow_failure();
    stop_if_asked(stop);
    return ran;
}

void add_tallies(FastFitnessReport& report, const std::vector<Tally>& tallies)
{
    for (const Tally& t : tallies) {
        report.pairs += t.pairs;
        report.pair_kernel_pairs += t.pair_kernel;
        report.exact_cosine_pairs += t.exact_cosine;
        report.arccosine_pairs += t.arccosine;
    }
}

} // namespace

WeightLookup look_up_weight(WeightFunction w)
{
    WeightLookup found;
    found.w = w;
    if (is_one_of_the_four(w))
        if (const std::optional<MisfitSteps> steps = find_misfit_steps(w))
            found.cells = std::make_shared<const EntryByCosine>(*steps, w);
    return found;
}

FastFitnessReport estimate_fitness_fast(StressGridPoint* points, std::size_t count, const FaultSlipData& data,
                                        WeightFunction w, std::int8_t* table, std::size_t column_stride,
                                        const FastFitnessOptions& options, const std::function<void(double)>& progress)
{
    FastFitnessReport report;
    report.unit = options.unit && vector_unit_available(*options.unit) ? *options.unit : widest_vector_unit();
    // No data: nothing to score, and no steps to find.
    const WeightLookup lookup = options.lookup && options.lookup->w == w ? *options.lookup
                                : data.empty()                           ? WeightLookup{w, nullptr}
                                                                         : look_up_weight(w);
    report.stepped = lookup.cells != nullptr;

    FillContext fill;
    fill.points = points;
    fill.count = count;
    fill.data = &data;
    fill.w = w;
    fill.table = table;
    fill.column_stride = column_stride;
    fill.lookup = lookup.cells.get();
    fill.kernels = unit_kernels(report.unit);
    prepare_data(fill);

    // Threads asked for (0: one per core), no more than there are runs.
    std::vector<Tally> tallies(std::size_t(thread_count(options.threads, fast_fill::run_count(count))));
    report.threads = fill_in_parallel(fill, int(tallies.size()), tallies, progress, options.stop);
    add_tallies(report, tallies);
    return report;
}

namespace {

// The whole grid, in place: its table (nullptr: the sums alone).
void fill_grid(StressGrid& grid, const FaultSlipData& data, WeightFunction w, std::int8_t* table,
               const std::function<void(double)>& progress, const WeightLookup* lookup, const std::atomic<bool>* stop)
{
    FastFitnessOptions options;
    options.lookup = lookup;
    options.stop = stop;
    estimate_fitness_fast(grid.data(), grid.size(), data, w, table, grid.size(), options, progress);
}

} // namespace

void estimate_fitness(StressGrid& grid, const FaultSlipData& data, WeightFunction w, FitnessTable& table,
                      const std::function<void(double)>& progress, const WeightLookup* lookup,
                      const std::atomic<bool>* stop)
{
    fill_grid(grid, data, w, table.data(), progress, lookup, stop);
}

void estimate_fitness_sums(StressGrid& grid, const FaultSlipData& data, WeightFunction w,
                           const std::function<void(double)>& progress, const WeightLookup* lookup,
                           const std::atomic<bool>* stop)
{
    fill_grid(grid, data, w, nullptr, progress, lookup, stop);
}

} // namespace tarsel
