#pragma once

#include <cstdint>

namespace brimlet {

// SplitMix64: the one seeded generator behind every random draw of the
// ambient sounds, so a seed always gives the same samples. Any seed is
// valid, 0 included.
struct SoundRandom {
    uint64_t state = 0;

    constexpr explicit SoundRandom(uint64_t seed = 0) : state(seed) {}

    constexpr uint64_t next() {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // [0, 1): the top 53 bits.
    constexpr double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // [-1, 1] in 32-bit arithmetic: unit() rounded to float, times 2, minus 1;
    // rounding to float can give +1 itself. The 53-bit integer is rounded to
    // float directly: scaling by a power of two commutes with the rounding,
    // so the value is the same, and it takes two instructions fewer.
    constexpr float bipolar() { return static_cast<float>(static_cast<int64_t>(next() >> 11)) * 0x1.0p-52f - 1.0f; }

    friend constexpr bool operator==(const SoundRandom&, const SoundRandom&) = default;
};

}  // namespace brimlet
