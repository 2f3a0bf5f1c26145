#pragma once

#include <cstdint>
#include <string_view>

namespace brimlet {

// Texts and symbol names of the WMO weather interpretation codes.
namespace WeatherCondition {

// "Unknown" for any code the table does not list.
std::string_view describe(int64_t code);
// A symbol name of the shared symbol table; only a few codes differ by night.
std::string_view symbol(int64_t code, bool isDay);

}  // namespace WeatherCondition

}  // namespace brimlet
