#pragma once

#include <cstdint>
#include <string>

#include "core/storage/Date.h"
#include "core/text/Calendar.h"
#include "core/text/DateFormat.h"

namespace brimlet {

// The quick-choice dates of the task views and the short date texts of task
// chips and week-board columns. Each takes now and the calendar; the forms
// without them read the clock and the user's current calendar.
namespace TaskDates {

// The start of today plus n days.
Date day(int64_t n, Date now, const Calendar& calendar);
// The start of the week after the current one.
Date nextWeek(Date now, const Calendar& calendar);
// The start of the first weekend day from today on.
Date thisWeekend(Date now, const Calendar& calendar);
// The next Friday 18:00 still to come.
Date endOfWeek(Date now, const Calendar& calendar);
// The date's day at hour:00:00 (the date itself when that cannot be made).
Date at(int hour, Date date, const Calendar& calendar);
// The date's day at 23:59:00.
Date endOf(Date date, const Calendar& calendar);
// Today at the hour when that is still to come, else tomorrow at it.
Date next(int hour, Date now, const Calendar& calendar);
// The first weekend day from today on whose `hour` is still to come, at that
// hour: a snooze "until the weekend" never lands in the past, also late on
// the weekend's last day (then it is the next weekend).
Date weekendAt(int hour, Date now, const Calendar& calendar);

Date day(int64_t n);
Date nextWeek();
Date thisWeekend();
Date endOfWeek();
Date at(int hour, Date date);
Date endOf(Date date);
Date next(int hour);

// "Today", "Tomorrow", "Yesterday", the short weekday for two to six days
// ahead, else the short date ("Mar 3").
std::string label(Date date, Date now, const Calendar& calendar);
// A week-board column title: the label for today and tomorrow, else "Fri 14".
std::string column(Date date, Date now, const Calendar& calendar);
// A reminder chip: the time alone for today, else the label and the time.
std::string reminder(Date date, Date now, const Calendar& calendar);
// A deadline chip: the label alone for a whole-day deadline (23:59), else the label and the time.
std::string deadline(Date date, Date now, const Calendar& calendar);

std::string label(Date date);
std::string column(Date date);
std::string reminder(Date date);
std::string deadline(Date date);

// The shared formatters, made once per locale and time zone.
const DateFormat& weekdayFormatter(const Calendar& calendar);  // "EEE"
const DateFormat& longWeekday(const Calendar& calendar);       // "EEEE"
const DateFormat& shortDate(const Calendar& calendar);         // "MMM d"
const DateFormat& columnDate(const Calendar& calendar);        // "EEE d"
const DateFormat& time(const Calendar& calendar);              // short time style

}  // namespace TaskDates

}  // namespace brimlet
