#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/storage/Date.h"

namespace brimlet {

// The user's calendar: Gregorian, in one time zone, with the first weekday
// and weekend days of a locale. Every rule that needs days, weeks or clock
// times takes one, so tests pin the zone and locale.
//
// Setting a wall-clock time that a clock change skips gives the next existing
// time; a time that occurs twice gives its first occurrence.
//
// A Calendar is a value: copies are independent. One object caches its last
// results and must not be used by two threads at once; give each its copy.
class Calendar {
public:
    // Weekday numbers: 1 Sunday, 2 Monday, ..., 7 Saturday.
    struct Components {
        int year = 0;
        int month = 0;  // 1-12
        int day = 0;    // 1-31
        int hour = 0;
        int minute = 0;
        int second = 0;
        int weekday = 0;
    };

    // An empty zone id means the process's zone (TZ, read afresh); an empty
    // locale id means the user's (LC_ALL, LC_TIME, LANG). An unknown zone
    // id gives UTC.
    Calendar(std::string_view timeZoneID, std::string_view localeID);
    // The user's current calendar: the process's zone and locale now.
    static Calendar current();

    Calendar(const Calendar& other);
    Calendar& operator=(const Calendar& other);
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;
    ~Calendar();

    const std::string& timeZoneID() const;
    const std::string& localeID() const;

    // The first moment of the date's day.
    Date startOfDay(Date date) const;
    bool isSameDay(Date a, Date b) const;

    // Calendar steps that keep the wall-clock time; a month or year step onto
    // a missing day gives the month's last day. Nothing when the result is
    // out of range.
    std::optional<Date> addingDays(int64_t days, Date date) const;
    std::optional<Date> addingMonths(int64_t months, Date date) const;
    std::optional<Date> addingYears(int64_t years, Date date) const;

    // The date's day at the given time (seconds and below 0 beyond `second`).
    std::optional<Date> settingTime(int hour, int minute, int second, Date date) const;
    // A date from wall-clock fields; out-of-range fields roll over (30
    // February is 2 March), so callers compare the fields they need.
    std::optional<Date> date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) const;

    Components components(Date date) const;
    int weekday(Date date) const;
    int hour(Date date) const { return components(date).hour; }
    int minute(Date date) const { return components(date).minute; }

    // Whole days from the start of `from`'s day to the start of `to`'s day
    // (negative when `to` lies before).
    int64_t daysBetween(Date from, Date to) const;

    // The locale's first weekday (1 Sunday ... 7 Saturday).
    int firstWeekday() const;
    // Whether the locale's weekend includes the date's day.
    bool isWeekend(Date date) const;
    // The first moment of the week (from the first weekday) holding the date.
    std::optional<Date> startOfWeek(Date date) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brimlet
