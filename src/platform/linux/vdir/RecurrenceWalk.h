#pragma once

#include <libical/ical.h>

#include <algorithm>

namespace brimlet::RecurrenceWalk {

// libical walks a rule period by period (its frequency times its interval)
// and, where BY parts filter the periods, on through every period between
// two times it yields, with no bound of its own: years of minutes for a rule
// that falls on the 29th of February, to the year 2582 for one that never
// falls. Only an UNTIL ends such a walk early. These say what a walk costs.

// The length of one period in seconds (a month and a year at their shortest).
inline double periodSeconds(const icalrecurrencetype& rule) {
    double unit = 0;
    switch (rule.freq) {
        case ICAL_SECONDLY_RECURRENCE:
            unit = 1;
            break;
        case ICAL_MINUTELY_RECURRENCE:
            unit = 60;
            break;
        case ICAL_HOURLY_RECURRENCE:
            unit = 3600;
            break;
        case ICAL_DAILY_RECURRENCE:
            unit = 86400;
            break;
        case ICAL_WEEKLY_RECURRENCE:
            unit = 7 * 86400;
            break;
        case ICAL_MONTHLY_RECURRENCE:
            unit = 28 * 86400;
            break;
        case ICAL_YEARLY_RECURRENCE:
            unit = 365 * 86400;
            break;
        default:
            return 0;
    }
    return unit * std::max<short>(1, rule.interval);
}

inline bool hasByParts(const icalrecurrencetype& rule) {
    for (short first : {rule.by_second[0], rule.by_minute[0], rule.by_hour[0], rule.by_day[0], rule.by_month_day[0],
                        rule.by_year_day[0], rule.by_week_no[0], rule.by_month[0], rule.by_set_pos[0]})
        if (first != ICAL_RECURRENCE_ARRAY_MAX) return true;
    return false;
}

// Whether the rule's days of the month lie in none of its months (the 30th
// of February, the 31st of April): it never falls, and libical, to make its
// iterator, would search every year up to its last for a first time.
// Weekly rules (libical does not filter them by day of the month) and other
// calendars' months are never taken for such a rule.
inline bool daysNeverInMonths(const icalrecurrencetype& rule) {
    if (rule.freq == ICAL_WEEKLY_RECURRENCE || (rule.rscale && *rule.rscale)) return false;
    if (rule.by_month_day[0] == ICAL_RECURRENCE_ARRAY_MAX) return false;
    static constexpr int longest[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int most = rule.by_month[0] == ICAL_RECURRENCE_ARRAY_MAX ? 31 : 0;
    for (int i = 0; i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (icalrecurrencetype_month_is_leap(rule.by_month[i])) return false;
        int month = icalrecurrencetype_month_month(rule.by_month[i]);
        if (month < 1 || month > 12) return false;
        most = std::max(most, longest[month - 1]);
    }
    for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        int day = rule.by_month_day[i] < 0 ? -rule.by_month_day[i] : rule.by_month_day[i];
        if (day >= 1 && day <= most) return false;
    }
    return true;
}

// How many periods a walk over `seconds` passes through.
inline double periods(const icalrecurrencetype& rule, double seconds) {
    double period = periodSeconds(rule);
    return period > 0 ? std::max(0.0, seconds) / period : 0;
}

}  // namespace brimlet::RecurrenceWalk
