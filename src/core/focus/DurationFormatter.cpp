/*
 * Turns a length in seconds into display text. Both formatters first reduce the double to a whole,
 * non-negative 64-bit count and then split it with integer division and remainder, so a text never
 * runs ahead of the time that has fully passed.
 */
#include "core/focus/DurationFormatter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace brimlet::DurationFormatter {

namespace {

// Whole seconds, never negative; NaN counts as 0 and huge values saturate.
int64_t wholeSeconds(double seconds) {
    if (std::isnan(seconds) || seconds <= 0) return 0;
    constexpr double kLimit = 9223372036854774784.0;  // the largest double below 2^63
    // Casting a double of 2^63 or more to int64_t is undefined behaviour, so such values, infinity
    // included, leave before the cast below.
    if (seconds >= kLimit) return static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(std::floor(seconds));
}

}  // namespace

std::string clock(double seconds) {
    int64_t s = wholeSeconds(seconds);
    char buffer[64];
    if (s < 3600)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(s / 60),
                      static_cast<long long>(s % 60));
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buffer;
}

std::string shortText(double seconds) {
    // Minutes are rounded down too: 59 s gives "0m", and 3900 s is 65 minutes, which gives "1h
    // 05m".
    int64_t m = wholeSeconds(seconds) / 60;
    char buffer[64];
    if (m < 60)
        std::snprintf(buffer, sizeof buffer, "%lldm", static_cast<long long>(m));
    else
        std::snprintf(buffer, sizeof buffer, "%lldh %02lldm", static_cast<long long>(m / 60),
                      static_cast<long long>(m % 60));
    return buffer;
}

}  // namespace brimlet::DurationFormatter
