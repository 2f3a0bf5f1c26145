#pragma once

#include <string_view>

#include "core/storage/StringEnum.h"

namespace brimlet {

// Stored as its raw text; the raw text is also the forecast request's unit.
BRIMLET_STRING_ENUM(TemperatureUnit, celsius, fahrenheit);

namespace TemperatureUnitInfo {
// "°C" or "°F".
constexpr std::string_view symbol(TemperatureUnit unit) {
    return unit == TemperatureUnit::celsius ? "°C" : "°F";
}
}  // namespace TemperatureUnitInfo

}  // namespace brimlet
