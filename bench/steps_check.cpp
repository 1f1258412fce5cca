// Checks, for each of the four weight functions, every float misfit angle
// from 0 to PI (about 1.08e9 of them): its entry fitness_entry(w(x)) must be
// the one that the steps found by find_misfit_steps give. The fast fill
// relies on the steps; the tests check the floats near each step, this
// program all of them (it takes a few minutes).
//
// Usage: tarsel_steps_check [weight function numbers, default 1 2 3 4]
#include "fast_fill/misfit_steps.h"
#include "fitness.h"
#include "weight_functions.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tarsel;

// The floats that disagree with the steps and the first of them (~0u when
// none does).
struct Disagreements {
    std::uint64_t count = 0;
    std::uint32_t first = ~0u;
};

// Every float from +0 to top (as bits), in chunks of 2^20 handed out in
// turn to threads.
Disagreements check_every_float(WeightFunction w, const MisfitSteps& steps, std::uint32_t top, unsigned threads)
{
    const std::uint32_t chunk = 1u << 20;
    std::atomic<std::uint32_t> next{0};
    std::atomic<std::uint64_t> wrong{0};
    std::atomic<std::uint32_t> first_wrong{~0u};
    auto work = [&] {
        for (;;) {
            const std::uint64_t lo = std::uint64_t(next.fetch_add(1)) * chunk;
            if (lo > top)
                break;
            const std::uint64_t hi = std::min<std::uint64_t>(lo + chunk, std::uint64_t(top) + 1);
            const float x0 = std::bit_cast<float>(std::uint32_t(lo));
            std::size_t k =
                std::size_t(std::upper_bound(steps.angle.begin(), steps.angle.end(), x0) - steps.angle.begin());
            for (std::uint64_t b = lo; b < hi; ++b) {
                const float x = std::bit_cast<float>(std::uint32_t(b));
                while (k < steps.angle.size() && steps.angle[k] <= x)
                    ++k;
                if (fitness_entry(w(x)) != steps.entry[k]) {
                    ++wrong;
                    std::uint32_t seen = first_wrong.load();
                    while (std::uint32_t(b) < seen && !first_wrong.compare_exchange_weak(seen, std::uint32_t(b))) {
                    }
                }
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    return {wrong.load(), first_wrong.load()};
}

// One weight function checked and told; false when it does not check.
bool check_weight_function(int number, WeightFunction w, std::uint32_t top, unsigned threads)
{
    const auto start = std::chrono::steady_clock::now();
    const std::optional<MisfitSteps> steps = find_misfit_steps(w);
    if (!steps) {
        std::cout << "weight function " << number << ": its steps did not check\n";
        return false;
    }
    const Disagreements wrong = check_every_float(w, *steps, top, threads);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string name = weight_function_name(number);
    name.erase(name.find_last_not_of(' ') + 1);
    std::cout << "weight function " << number << " (" << name << "): " << steps->angle.size() << " steps, "
              << (std::uint64_t(top) + 1) << " float angles checked in " << seconds << " s: ";
    if (wrong.count == 0) {
        std::cout << "every entry agrees\n";
        return true;
    }
    std::cout << wrong.count << " entries DISAGREE, the first at " << std::bit_cast<float>(wrong.first) << "\n";
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i)
        numbers.push_back(std::atoi(argv[i]));
    if (numbers.empty())
        numbers = {1, 2, 3, 4};
    const std::uint32_t top = std::bit_cast<std::uint32_t>(float(wf_pi));
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    bool all_good = true;
    for (int number : numbers) {
        const WeightFunction w = weight_function(number);
        if (!w) {
            std::cerr << "no weight function " << number << "\n";
            return 2;
        }
        all_good = check_weight_function(number, w, top, threads) && all_good;
    }
    return all_good ? 0 : 1;
}
