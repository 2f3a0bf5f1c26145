/*
 * Works out the dates a task can be given from a moment and a calendar, and turns dates back into
 * short texts. The searches for a weekday or weekend step through day(), which counts from the
 * start of today, and where the calendar gives no answer a nearby date is returned instead of a
 * failure. The chip and column texts build on label() and take their formatters from one locked
 * cache. The forms with fewer parameters read what they lack and pass it on.
 */
#include "core/tasks/TaskDates.h"

#include <map>
#include <memory>
#include <mutex>

namespace brimlet::TaskDates {

namespace {

// One formatter per template, locale and zone, made on first use and kept.
const DateFormat& cachedFormat(std::string_view skeleton, const Calendar& calendar) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<DateFormat>> formats;
    std::string key = std::string(skeleton) + "|" + calendar.localeID() + "|" + calendar.timeZoneID();
    std::lock_guard guard(lock);
    // The lock covers both the lookup and the making, so two threads asking for the same new key
    // share one formatter.
    auto& slot = formats[key];
    if (!slot) {
        slot = std::make_unique<DateFormat>(skeleton.empty() ? DateFormat::shortTime(calendar)
                                                             : DateFormat::fromTemplate(skeleton, calendar));
    }
    // The reference stays valid after the lock is released: entries are not erased, and each
    // formatter sits behind its own pointer.
    return *slot;
}

}  // namespace

Date day(int64_t n, Date now, const Calendar& calendar) {
    Date today = calendar.startOfDay(now);
    return calendar.addingDays(n, today).value_or(today);
}

Date nextWeek(Date now, const Calendar& calendar) {
    Date start = calendar.startOfWeek(now).value_or(calendar.startOfDay(now));
    if (auto next = calendar.addingDays(7, start)) return *next;
    return day(7, now, calendar);
}

Date thisWeekend(Date now, const Calendar& calendar) {
    // Seven offsets meet each weekday once, today first, so on a weekend day the result is today's
    // start and not a later moment.
    for (int offset = 0; offset <= 6; ++offset) {
        Date candidate = day(offset, now, calendar);
        if (calendar.isWeekend(candidate)) return candidate;
    }
    return day(5, now, calendar);
}

Date endOfWeek(Date now, const Calendar& calendar) {
    // Offset 7 is needed on Friday evening: at 19:00 offset 0 gives 18:00, already past, and
    // offset 7 gives the next Friday.
    for (int offset = 0; offset <= 7; ++offset) {
        Date candidate = day(offset, now, calendar);
        if (calendar.weekday(candidate) != 6) continue;
        auto evening = calendar.settingTime(18, 0, 0, candidate);
        if (evening && *evening > now) return *evening;
    }
    return at(18, day(7, now, calendar), calendar);
}

Date at(int hour, Date date, const Calendar& calendar) {
    return calendar.settingTime(hour, 0, 0, date).value_or(date);
}

Date endOf(Date date, const Calendar& calendar) {
    // deadline() takes 23:59 as the mark of a whole-day deadline, so the two must change together.
    return calendar.settingTime(23, 59, 0, date).value_or(date);
}

Date next(int hour, Date now, const Calendar& calendar) {
    Date today = at(hour, calendar.startOfDay(now), calendar);
    // The hour itself no longer counts: next(9) at exactly 09:00 gives tomorrow.
    if (today > now) return today;
    return at(hour, day(1, now, calendar), calendar);
}

Date weekendAt(int hour, Date now, const Calendar& calendar) {
    // Two weeks are scanned because this weekend's hour may have passed. With hour 9 on a Sunday
    // at 20:00, offset 0 is rejected and Saturday at offset 6 is taken; a calendar with a one-day
    // weekend would need offset 7.
    for (int offset = 0; offset <= 13; ++offset) {
        Date candidate = day(offset, now, calendar);
        if (!calendar.isWeekend(candidate)) continue;
        Date moment = at(hour, candidate, calendar);
        if (moment > now) return moment;
    }
    return at(hour, thisWeekend(now, calendar), calendar);
}

Date day(int64_t n) {
    return day(n, Date::now(), Calendar::current());
}
Date nextWeek() {
    return nextWeek(Date::now(), Calendar::current());
}
Date thisWeekend() {
    return thisWeekend(Date::now(), Calendar::current());
}
Date endOfWeek() {
    return endOfWeek(Date::now(), Calendar::current());
}
Date at(int hour, Date date) {
    return at(hour, date, Calendar::current());
}
Date endOf(Date date) {
    return endOf(date, Calendar::current());
}
Date next(int hour) {
    return next(hour, Date::now(), Calendar::current());
}

const DateFormat& weekdayFormatter(const Calendar& calendar) {
    return cachedFormat("EEE", calendar);
}
const DateFormat& longWeekday(const Calendar& calendar) {
    return cachedFormat("EEEE", calendar);
}
const DateFormat& shortDate(const Calendar& calendar) {
    return cachedFormat("MMM d", calendar);
}
const DateFormat& columnDate(const Calendar& calendar) {
    return cachedFormat("EEE d", calendar);
}
const DateFormat& time(const Calendar& calendar) {
    return cachedFormat("", calendar);
}

std::string label(Date date, Date now, const Calendar& calendar) {
    int64_t days = calendar.daysBetween(now, date);
    if (days == 0) return "Today";
    if (days == 1) return "Tomorrow";
    if (days == -1) return "Yesterday";
    // Stops at 6, since day 7 would carry today's weekday name again.
    if (days >= 2 && days <= 6) return weekdayFormatter(calendar).format(date);
    return shortDate(calendar).format(date);
}

std::string column(Date date, Date now, const Calendar& calendar) {
    int64_t days = calendar.daysBetween(now, date);
    if (days == 0 || days == 1) return label(date, now, calendar);
    return columnDate(calendar).format(date);
}

std::string reminder(Date date, Date now, const Calendar& calendar) {
    std::string clock = time(calendar).format(date);
    if (calendar.isSameDay(date, now)) return clock;
    return label(date, now, calendar) + " " + clock;
}

std::string deadline(Date date, Date now, const Calendar& calendar) {
    auto parts = calendar.components(date);
    // Seconds are not compared, so 23:59:30 also shows the label alone.
    if (parts.hour == 23 && parts.minute == 59) return label(date, now, calendar);
    return label(date, now, calendar) + " " + time(calendar).format(date);
}

std::string label(Date date) {
    return label(date, Date::now(), Calendar::current());
}
std::string column(Date date) {
    return column(date, Date::now(), Calendar::current());
}
std::string reminder(Date date) {
    return reminder(date, Date::now(), Calendar::current());
}
std::string deadline(Date date) {
    return deadline(date, Date::now(), Calendar::current());
}

}  // namespace brimlet::TaskDates
