#pragma once

#include <string>

namespace brimlet {

namespace WeatherFormat {

// The temperature rounded half away from zero, then "°" ("22°", "-1°").
// A value that is not finite or does not fit a 64-bit integer gives "--°".
std::string degrees(double value);

}  // namespace WeatherFormat

}  // namespace brimlet
