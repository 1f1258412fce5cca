// Resampling the data with replacement, each resample scoring the leading
// grid states by the result file's own fitness.
//
// A resample draws n data from the n with replacement. Its fitness of a
// grid state is the sum of the fitness table's entries of the data drawn,
// a datum drawn twice counted twice: the sum over the data of its draw
// count times its entry. Its best is the state it scores highest, ties
// going to the state that stands later in the result file, as in the
// ranking itself. Only the leading candidates are scored: the last lines of
// the result file, whose rows of the table are gathered once.
#pragma once

#include "answer/misfit.h"
#include "fault_data.h"
#include "fitness.h"
#include "stress_grid.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarsel::answer {

// How many of the result file's last lines the resampling scores for a
// number of data: every grid state up to 64 data, then as many as the same
// cost a resample allows (59400 x 64 / n), but never fewer than 8192. On
// the data sets measured (docs/answer.md), no resample's best changed from
// scoring all 59400 but for random slips, which have no stress state.
inline constexpr int least_leading_candidates = 8192;
int leading_candidate_count(std::size_t data_count);

// The fitness table's entries of the leading candidates. Candidate c is
// the state at rank[c] of the ranked grid (0 the worst; rank ascending, the
// last candidate the best line of the result file); its entry for datum j
// is entries[c * stride + j], the row padded with zeros up to stride.
struct LeadingCandidates {
    std::vector<std::int32_t> rank;
    std::size_t data_count = 0;
    std::size_t stride = 0;
    // In work memory (main_processor/work_memory.h): at 32767 data the
    // rows take a quarter of a gigabyte, mapped at once.
    std::vector<std::int8_t, FitnessTableAllocator<std::int8_t>> entries;
};
// The stride of the rows of entries for a number of data.
std::size_t row_stride(std::size_t data_count);
// The count leading candidates (1 to 59400), from the table (entry of grid
// point k and datum j at table[k + j * 59400], k in the order the grid was
// made) and the sort's permutation (sort_grid_points). threads: 0 for one
// per core.
LeadingCandidates leading_candidates(const std::int8_t* table, std::size_t data_count,
                                     const std::vector<std::int32_t>& generation_of_rank, int count, int threads = 0);

// The same rows scored afresh for the leading candidates alone, the count
// last states of the ranked grid (sorted, as in the result file): each
// entry by the fast fill, so the table's own, without a table of the whole
// grid (59400 bytes a datum) ever being made. weight_number 1 to 4.
// stop, when set, ends the scoring by Stopped (common/stop.h).
LeadingCandidates score_leading_candidates(const StressGrid& ranked, const FaultSlipData& data, int weight_number,
                                           int count, int threads = 0, const std::atomic<bool>* stop = nullptr);

// The shear rule (answer/misfit.h) on the leading candidates' entries: a
// copy in which the entry e of datum j for candidate c is that of its
// weight times the shear share of j's plane under c's grid state (in
// double, state_of), round(s (e + 100)) - 100: the no-fit entry -100 below
// no_shear_limit, the table's own from full_shear on. A grid state is not
// fitted to the data, yet on such a plane its entry rewards a direction
// the state alone sets. The result file's ranking keeps the table; the
// answer's resamples score this copy. stop, when set, ends it by Stopped
// between blocks of candidates.
LeadingCandidates with_shear_rule(const LeadingCandidates& leading, const StressGrid& ranked,
                                  const std::vector<PlaneSlip>& planes, int threads = 0,
                                  const std::atomic<bool>* stop = nullptr);

// The draw counts of resample number resample of a seed: counts[j] is how
// often datum j was drawn among data_count draws. The same on any machine.
void draw_counts(std::uint64_t seed, std::uint64_t resample, std::size_t data_count, std::int16_t* counts);

// For each of the resamples, the rank in the ranked grid of its best
// candidate. The same for every thread count (0: one per core). stop, when
// set, ends it by Stopped (common/stop.h) between blocks of resamples.
std::vector<std::int32_t> resampled_best_ranks(const LeadingCandidates& leading, int resamples, std::uint64_t seed,
                                               int threads = 0, const std::atomic<bool>* stop = nullptr);

} // namespace tarsel::answer
