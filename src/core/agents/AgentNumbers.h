#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace brimlet {

// Counts from outside (transcripts, events) never overflow or convert unchecked.
namespace AgentNumbers {

inline int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

inline int64_t saturatingSubtract(int64_t a, int64_t b) {
    int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// Truncated toward zero and clamped to the 64-bit range; not-a-number gives 0.
inline int64_t clampedInteger(double value) {
    if (std::isnan(value)) return 0;
    constexpr double high = 9223372036854775808.0;  // 2^63
    if (value >= high) return std::numeric_limits<int64_t>::max();
    if (value <= -high) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

}  // namespace AgentNumbers

}  // namespace brimlet
