#pragma once

#include "core/text/Calendar.h"
#include "core/text/DateFormat.h"

namespace brimlet {

// The calendar views' date formats, in the calendar service's zone and
// locale (the shared formatters' patterns).
struct CalendarFormats {
    explicit CalendarFormats(const Calendar& calendar)
        : time(DateFormat::shortTime(calendar)),
          dayTitle(DateFormat::fromTemplate("EEEEdMMMM", calendar)),
          weekdayShort(DateFormat::fromTemplate("EEEEE", calendar)),
          dayNumber(DateFormat::fromTemplate("d", calendar)),
          widgetDate(DateFormat::fromTemplate("EEEd", calendar)),
          reminder(DateFormat::relativeShortDateTime(calendar)) {}

    DateFormat time;
    DateFormat dayTitle;
    DateFormat weekdayShort;
    DateFormat dayNumber;
    DateFormat widgetDate;  // abbreviated weekday and day ("Mon 1")
    DateFormat reminder;
};

}  // namespace brimlet
