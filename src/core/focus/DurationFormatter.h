#pragma once

#include <string>

namespace brimlet {

// The two duration texts of the program. Fractions are dropped and negative
// values count as 0; a value that is not a number counts as 0 and one beyond
// the 64-bit range as that range's end.
namespace DurationFormatter {

// "4:05", "25:00", "1:00:00", "12:34:56".
std::string clock(double seconds);
// "0m", "25m", "1h 05m".
std::string shortText(double seconds);

}  // namespace DurationFormatter

}  // namespace brimlet
