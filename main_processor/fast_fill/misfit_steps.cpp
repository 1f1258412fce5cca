#include "fast_fill/misfit_steps.h"

#include "fitness.h"

#include <algorithm>
#include <bit>

namespace tarsel {

namespace {

std::int8_t entry_at(WeightFunction w, std::uint32_t bits)
{
    return fitness_entry(w(std::bit_cast<float>(bits)));
}

} // namespace

std::optional<MisfitSteps> find_misfit_steps(WeightFunction w)
{
    // Non-negative floats order as their bit patterns.
    const std::uint32_t top = std::bit_cast<std::uint32_t>(float(wf_pi));
    std::vector<std::uint32_t> step_bits;
    MisfitSteps steps;
    steps.entry.push_back(entry_at(w, 0));

    // Bisection, assuming no step between two floats of equal entry; the
    // check below tests that near every step found.
    struct Range {
        std::uint32_t lo, hi;
        std::int8_t elo, ehi;
    };
    std::vector<Range> stack{{0, top, steps.entry[0], entry_at(w, top)}};
    while (!stack.empty()) {
        const Range r = stack.back();
        stack.pop_back();
        if (r.elo == r.ehi)
            continue;
        if (r.hi - r.lo == 1) {
            step_bits.push_back(r.hi);
            steps.entry.push_back(r.ehi);
            continue;
        }
        const std::uint32_t mid = r.lo + (r.hi - r.lo) / 2;
        const std::int8_t emid = entry_at(w, mid);
        // The upper half goes on the stack first, so steps come out ascending.
        stack.push_back({mid, r.hi, emid, r.ehi});
        stack.push_back({r.lo, mid, r.elo, emid});
    }

    for (std::size_t i = 0; i < step_bits.size(); ++i) {
        if (steps.entry[i + 1] >= steps.entry[i])
            return std::nullopt;
        const std::uint32_t s = step_bits[i];
        const std::uint32_t before = i == 0 ? 0 : step_bits[i - 1];
        const std::uint32_t after = i + 1 < step_bits.size() ? step_bits[i + 1] : top + 1;
        for (std::uint32_t b = std::max<std::int64_t>(before, std::int64_t(s) - step_check_width); b < s; ++b)
            if (entry_at(w, b) != steps.entry[i])
                return std::nullopt;
        for (std::uint32_t b = s; b < std::min<std::uint32_t>(after, s + step_check_width + 1); ++b)
            if (entry_at(w, b) != steps.entry[i + 1])
                return std::nullopt;
        steps.angle.push_back(std::bit_cast<float>(s));
    }
    return steps;
}

} // namespace tarsel
