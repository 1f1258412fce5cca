// The scoring kernel (AddScores in scoring_kernel.h), written once over the
// integer vector operations of an instruction set (common/vector_ops_*.h):
// scoring_kernel_avx2.cpp and scoring_kernel_avx512.cpp instantiate it, each
// compiled for its own unit, with the tile that pays on it.
//
// Ops provides Integers (int16_lanes int16, or half as many int32, a
// vector), zero_integers, widen_int8 (int8 entries to 16-bit lanes),
// load_int16 (counts), multiply_add_pairs (16-bit products, each two added
// into a 32-bit lane), add_int32 and sums_int32 (the lane sums of a tile's
// accumulators, transposed) for the tile's shape.
//
// Internal linkage throughout and always inlined into the unit's kernel, so
// that every function the unit defines, at any optimisation, lies in its own
// namespace (the test kernel_symbols checks the object files).
#pragma once

#include "answer/scoring_kernel.h"

#include <cstddef>
#include <cstdint>

namespace tarsel::answer::scoring {
namespace {

// Resamples a tile scores together: each count vector loaded once serves
// every candidate of the tile.
inline constexpr int tile_resamples = 4;

// tile_resamples resamples from row r0 on against candidates c to c + Tile
// - 1, or c alone (Candidates 1): Tile x tile_resamples accumulators, each
// entry vector loaded once for tile_resamples products and each count vector
// for Candidates. The loops are unrolled whole so that the accumulators stay
// in registers.
template <class Ops, int Tile, int Candidates>
[[gnu::always_inline]] inline void score_tile(const ScoreTile& t, std::size_t r0, std::size_t c)
{
    using Integers = typename Ops::Integers;
    constexpr int R = tile_resamples;
    const std::int8_t* e[Candidates];
    for (int q = 0; q < Candidates; ++q)
        e[q] = t.entries + (c + std::size_t(q)) * t.stride;
    const std::int16_t* k[R];
    for (int r = 0; r < R; ++r)
        k[r] = t.counts + (r0 + std::size_t(r)) * t.count_stride;
    // acc[q][r]: resample r0 + r against candidate c + q; those of
    // candidates the tile lacks stay zero.
    Integers acc[Tile][R];
#pragma GCC unroll 16
    for (int i = 0; i < Tile * R; ++i)
        acc[i / R][i % R] = Ops::zero_integers();
    for (std::size_t j = t.begin; j < t.end; j += std::size_t(Ops::int16_lanes)) {
        Integers x[Candidates];
#pragma GCC unroll 4
        for (int q = 0; q < Candidates; ++q)
            x[q] = Ops::widen_int8(e[q] + j);
#pragma GCC unroll 4
        for (int r = 0; r < R; ++r) {
            const Integers kr = Ops::load_int16(k[r] + j);
#pragma GCC unroll 4
            for (int q = 0; q < Candidates; ++q)
                acc[q][r] = Ops::add_int32(acc[q][r], Ops::multiply_add_pairs(kr, x[q]));
        }
    }
    alignas(64) std::int32_t sums[R][Tile];
    Ops::sums_int32(acc, sums);
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) {
        std::int32_t* const row = t.scores + (r0 + std::size_t(r)) * t.candidates + c;
#pragma GCC unroll 4
        for (int q = 0; q < Candidates; ++q)
            row[q] += sums[r][q];
    }
}

// Candidate by candidate tiles of Tile, the resamples' rows in turn, then
// the candidates left over one at a time.
template <class Ops, int Tile>
[[gnu::always_inline]] inline void add_scores(const ScoreTile& t)
{
    static_assert(row_padding % Ops::int16_lanes == 0 && resample_block % tile_resamples == 0,
                  "whole vectors and tiles");
    std::size_t c = 0;
    for (; c + Tile <= t.candidates; c += Tile)
        for (std::size_t r0 = 0; r0 < t.resamples; r0 += tile_resamples)
            score_tile<Ops, Tile, Tile>(t, r0, c);
    for (; c < t.candidates; ++c)
        for (std::size_t r0 = 0; r0 < t.resamples; r0 += tile_resamples)
            score_tile<Ops, Tile, 1>(t, r0, c);
}

} // namespace
} // namespace tarsel::answer::scoring
