#pragma once

#include <string>
#include <string_view>

#include "core/storage/Date.h"

namespace brimlet {

// Texts such as "5 min. ago" or "in 2 hr.": the time from one date to another
// in the largest whole unit (seconds up to years), with abbreviated units.
namespace RelativeTimeFormat {

std::string abbreviated(Date date, Date relativeTo, std::string_view localeID = "");

}  // namespace RelativeTimeFormat

}  // namespace brimlet
