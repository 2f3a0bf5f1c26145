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

// How many periods a walk over `seconds` passes through.
inline double periods(const icalrecurrencetype& rule, double seconds) {
    double period = periodSeconds(rule);
    return period > 0 ? std::max(0.0, seconds) / period : 0;
}

}  // namespace brimlet::RecurrenceWalk
