// The random numbers of the resampling, fixed to the bit: the same seed
// gives the same sequence with every compiler and standard library (the
// standard library's distributions do not promise that).
//
// SplitMix64 (Steele, Lea and Flood 2014) spreads a seed over the state of
// xoshiro256** (Blackman and Vigna 2018), which draws the numbers; an index
// below n is the high word of a 64 x 64-bit product (the multiply-shift),
// uniform within n / 2^64.
#pragma once

#include <cstdint>

namespace tarsel::answer {

class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

class Xoshiro256 {
public:
    // The generator of stream number stream of a seed: resample r of a run
    // draws from stream r, so no resample depends on which thread drew the
    // others, nor in what order.
    Xoshiro256(std::uint64_t seed, std::uint64_t stream)
    {
        // Two different streams of one seed start from unrelated states:
        // the stream number is itself mixed before it meets the seed.
        SplitMix64 mix(SplitMix64(seed).next() ^ SplitMix64(~stream).next());
        for (std::uint64_t& word : s_)
            word = mix.next();
    }
    // The generator in a given state (not all zero).
    explicit Xoshiro256(const std::uint64_t (&state)[4]) : s_{state[0], state[1], state[2], state[3]} {}
    std::uint64_t next()
    {
        const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }
    // An index in [0, n).
    std::uint32_t below(std::uint32_t n) { return std::uint32_t((unsigned __int128)next() * n >> 64); }
    // A number in [0, 1): the draw's top 53 bits.
    double unit() { return double(next() >> 11) * 0x1p-53; }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4];
};

} // namespace tarsel::answer
