#include "core/weather/WeatherFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace brimlet::WeatherFormat {

std::string degrees(double value) {
    double rounded = std::round(value);
    // 2^63 is exactly representable; anything at or past it does not fit.
    if (!std::isfinite(rounded) || rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0) return "--°";
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(rounded));
    return std::string(buffer, result.ptr) + "°";
}

}  // namespace brimlet::WeatherFormat
