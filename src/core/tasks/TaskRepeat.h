#pragma once

#include <optional>
#include <string_view>

#include "core/storage/Date.h"
#include "core/storage/StringEnum.h"
#include "core/text/Calendar.h"

namespace brimlet {

// A task's repeat rule; stored as its raw value ("daily" ... "yearly").
// enumFromRaw<TaskRepeat>(text) accepts exactly the five raw values.
BRIMLET_STRING_ENUM(TaskRepeat, daily, weekdays, weekly, monthly, yearly);

// "Every day", "Every weekday", "Every week", "Every month", "Every year".
std::string_view title(TaskRepeat rule);

// The rule's next date after `date`, at the same time of day: a day, the
// next working day, seven days, a month or a year later (a month-end day goes
// to the last day of a shorter month). `date` itself when the calendar
// cannot step (for weekdays, the date reached so far).
Date nextDate(TaskRepeat rule, Date date, const Calendar& calendar);

}  // namespace brimlet
