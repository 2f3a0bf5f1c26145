#pragma once

#include <string>

#include "core/storage/Date.h"
#include "core/text/DateFormat.h"

namespace brimlet {

// The five shared date formatters, in the user's current calendar and locale,
// made once on first use. Main thread only.
namespace Formatters {

// The time alone, short style ("6:00 PM").
const DateFormat& time();
// Full weekday, day and full month from the localized template ("Friday 14 March").
const DateFormat& dayTitle();
// The narrow weekday, one letter ("F").
const DateFormat& weekdayShort();
// The distance from `relativeTo` in abbreviated units ("5 min. ago", "in 2 hr.").
std::string relative(Date date, Date relativeTo);
// Short date and time with relative day names ("Today at 6:00 PM").
const DateFormat& reminder();

}  // namespace Formatters

}  // namespace brimlet
