#include "platform/linux/ICalendarItems.h"

#include <libical/ical.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <string>

#include "platform/SystemLog.h"
#include "platform/linux/vdir/RecurrenceWalk.h"

namespace brimlet::ICalendarItems {

namespace {

// How the times of one property are read: its zone as libical found it, or
// the TZID text to look up in the system's zone data, or floating.
struct TimeContext {
    icaltimezone* zone = nullptr;
    std::string tzid;
    bool isDate = false;
    // The system's zone of that TZID, made once for all of a series' times.
    mutable std::shared_ptr<const Calendar> named;
    mutable std::string namedFor;  // the TZID `named` was made for
};

std::optional<Date> toInstant(icaltimetype t, const TimeContext& context, const Calendar& local) {
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return std::nullopt;
    if (t.is_date) return local.date(t.year, t.month, t.day);
    if (icaltime_is_utc(t)) return Date::fromSecondsSince1970(static_cast<double>(icaltime_as_timet(t)));
    icaltimezone* zone = t.zone ? const_cast<icaltimezone*>(t.zone) : context.zone;
    if (zone) return Date::fromSecondsSince1970(static_cast<double>(icaltime_as_timet_with_zone(t, zone)));
    if (!context.tzid.empty()) {
        if (!context.named || context.namedFor != context.tzid) {
            context.named = std::make_shared<const Calendar>(context.tzid, local.localeID());
            context.namedFor = context.tzid;
        }
        const Calendar& named = *context.named;
        // An id the zone data does not know is taken as local time.
        bool known = named.timeZoneID() == context.tzid || context.tzid == "UTC" || context.tzid == "GMT";
        if (known) return named.date(t.year, t.month, t.day, t.hour, t.minute, t.second);
    }
    return local.date(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

icalcomponent* documentOf(icalcomponent* component) {
    icalcomponent* parent = icalcomponent_get_parent(component);
    return parent ? parent : component;
}

// The time of a property with its reading context.
std::optional<std::pair<icaltimetype, TimeContext>> propertyTime(icalcomponent* component, icalproperty* property) {
    if (!property) return std::nullopt;
    icaltimetype t = icalproperty_get_datetime_with_component(property, documentOf(component));
    if (icaltime_is_null_time(t)) return std::nullopt;
    TimeContext context;
    context.zone = const_cast<icaltimezone*>(t.zone);
    context.isDate = t.is_date;
    if (icalparameter* tz = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER))
        if (const char* id = icalparameter_get_tzid(tz)) context.tzid = id;
    return std::pair{t, context};
}

// The length of one occurrence: DTEND, else DURATION, else a day for a
// DATE start and nothing for a timed one. All-day lengths count in days.
struct Length {
    double seconds = 0;
    int64_t days = 0;
};

Length lengthOf(icalcomponent* component, Date start, bool isDate, const Calendar& local) {
    Length length;
    if (isDate) length.days = 1;
    bool endIsDate = false;
    if (auto end = instant(component, ICAL_DTEND_PROPERTY, local, &endIsDate)) {
        if (isDate) {
            length.days = std::max<int64_t>(1, local.daysBetween(start, *end));
        } else {
            length.seconds = std::max(0.0, end->secondsSince(start));
        }
        return length;
    }
    if (icalproperty* d = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
        icaldurationtype duration = icalproperty_get_duration(d);
        int seconds = icaldurationtype_as_int(duration);
        if (isDate)
            length.days = std::max(1, seconds / 86400);
        else
            length.seconds = std::max(0, seconds);
    }
    return length;
}

// The length of one step of a rule that repeats by seconds, minutes or
// hours with no BY parts (each step the same length); 0 for any other rule.
double plainStepSeconds(const icalrecurrencetype& rule) {
    bool subDaily = rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE ||
                    rule.freq == ICAL_HOURLY_RECURRENCE;
    return subDaily && !RecurrenceWalk::hasByParts(rule) ? RecurrenceWalk::periodSeconds(rule) : 0;
}

// Said once per series and process: the calendar is read again on every tick.
void noteSkipped(const std::string& uid) {
    static std::mutex mutex;
    static std::set<std::string> noted;
    std::lock_guard lock(mutex);
    if (noted.size() >= 1000 || !noted.insert(uid).second) return;
    SystemLog::write("BrimletBrimlet: the repeating event \"" + uid.substr(0, 200) +
                     "\" is skipped: its rule would be walked too far to expand.");
}

// Said once per process: every later read of the same files would say it again.
void noteRangeSpent() {
    static std::once_flag once;
    std::call_once(once, [] {
        SystemLog::write(
            "BrimletBrimlet: the calendars' repeating events take too many steps to expand; those past the budget "
            "are left out.");
    });
}

// A time for a rule's UNTIL in the form its DTSTART takes: a date for a
// date, UTC for a time in a zone or UTC, floating for a floating time.
icaltimetype untilFor(Date when, const icaltimetype& dtstart) {
    icaltimetype until = icaltime_from_timet_with_zone(static_cast<time_t>(when.secondsSince1970()), dtstart.is_date,
                                                       icaltimezone_get_utc_timezone());
    if (dtstart.is_date || (!dtstart.zone && !icaltime_is_utc(dtstart))) until.zone = nullptr;
    return until;
}

bool isCancelled(icalcomponent* component) {
    return icalcomponent_get_status(component) == ICAL_STATUS_CANCELLED;
}

bool overlaps(Date start, Date end, Date from, Date to) {
    if (end <= start) return start >= from && start < to;  // an instant
    return start < to && end > from;
}

}  // namespace

std::optional<Date> instant(icalcomponent* component, int propertyKind, const Calendar& local, bool* isDate) {
    auto time = propertyTime(component,
                             icalcomponent_get_first_property(component, static_cast<icalproperty_kind>(propertyKind)));
    if (!time) return std::nullopt;
    if (isDate) *isDate = time->first.is_date;
    return toInstant(time->first, time->second, local);
}

std::optional<std::string> text(icalcomponent* component, int propertyKind) {
    icalproperty* property = icalcomponent_get_first_property(component, static_cast<icalproperty_kind>(propertyKind));
    if (!property) return std::nullopt;
    const char* value = icalproperty_get_value_as_string(property);
    if (propertyKind == ICAL_SUMMARY_PROPERTY) value = icalproperty_get_summary(property);
    if (propertyKind == ICAL_LOCATION_PROPERTY) value = icalproperty_get_location(property);
    if (propertyKind == ICAL_DESCRIPTION_PROPERTY) value = icalproperty_get_description(property);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

void markCompleted(icalcomponent* todo, Date now) {
    icaltimetype stamp =
        icaltime_from_timet_with_zone(static_cast<time_t>(now.secondsSince1970()), 0, icaltimezone_get_utc_timezone());
    icalcomponent_set_status(todo, ICAL_STATUS_COMPLETED);
    auto replace = [&](icalproperty_kind kind, icalproperty* value) {
        while (icalproperty* old = icalcomponent_get_first_property(todo, kind)) {
            icalcomponent_remove_property(todo, old);
            icalproperty_free(old);
        }
        icalcomponent_add_property(todo, value);
    };
    replace(ICAL_COMPLETED_PROPERTY, icalproperty_new_completed(stamp));
    replace(ICAL_PERCENTCOMPLETE_PROPERTY, icalproperty_new_percentcomplete(100));
    replace(ICAL_LASTMODIFIED_PROPERTY, icalproperty_new_lastmodified(stamp));
}

std::string uid(icalcomponent* component) {
    const char* value = icalcomponent_get_uid(component);
    return value ? value : "";
}

std::vector<Occurrence> expand(const Series& series, Date from, Date to, const Calendar& local, Budget& budget) {
    std::vector<Occurrence> out;
    auto spend = [&] {
        ++budget.occurrences;
        return budget.occurrences <= budget.occurrencesPerRange;
    };

    // Overrides stand on their own times; their recurrence ids take the
    // place of the series' occurrences.
    std::vector<Date> replaced;
    for (icalcomponent* override : series.overrides) {
        if (auto id = instant(override, ICAL_RECURRENCEID_PROPERTY, local)) replaced.push_back(*id);
        if (isCancelled(override)) continue;
        bool isDate = false;
        auto start = instant(override, ICAL_DTSTART_PROPERTY, local, &isDate);
        if (!start) continue;
        Length length = lengthOf(override, *start, isDate, local);
        Date end = isDate ? local.addingDays(length.days, *start).value_or(*start) : start->adding(length.seconds);
        if (overlaps(*start, end, from, to) && spend()) out.push_back({*start, end, isDate, override});
    }

    icalcomponent* master = series.master;
    if (!master || isCancelled(master)) return out;
    icalproperty* startProperty = icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY);
    auto startTime = propertyTime(master, startProperty);
    if (!startTime) return out;
    auto [dtstart, context] = *startTime;
    auto start = toInstant(dtstart, context, local);
    if (!start) return out;
    Length length = lengthOf(master, *start, dtstart.is_date, local);
    auto endOf = [&](Date s) {
        return dtstart.is_date ? local.addingDays(length.days, s).value_or(s) : s.adding(length.seconds);
    };

    std::vector<Date> excluded;
    for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
        auto time = propertyTime(master, p);
        if (!time) continue;
        TimeContext exContext = time->second;
        if (!exContext.zone && exContext.tzid.empty()) exContext = context;  // the series' zone by default
        if (auto e = toInstant(time->first, exContext, local)) excluded.push_back(*e);
    }

    size_t seriesCount = 0;
    std::vector<Date> seen;
    auto add = [&](Date s) {
        if (std::find(replaced.begin(), replaced.end(), s) != replaced.end()) return true;
        if (std::find(excluded.begin(), excluded.end(), s) != excluded.end()) return true;
        Date e = endOf(s);
        if (!overlaps(s, e, from, to)) return true;
        if (std::find(seen.begin(), seen.end(), s) != seen.end()) return true;
        if (++seriesCount > budget.occurrencesPerSeries || !spend()) return false;
        seen.push_back(s);
        out.push_back({s, e, static_cast<bool>(dtstart.is_date), master});
        return true;
    };

    icalproperty* rule = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY);
    if (!rule) {
        add(*start);
    } else {
        icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
        const int count = recurrence.count;
        // Without a count the iterator may jump ahead to the range, less
        // a margin for the occurrence's length and the zone's offset.
        double margin = length.seconds + static_cast<double>(length.days + 2) * 86400;
        Date jump = from.adding(-margin);
        const bool jumps = count == 0 && jump > *start;
        // The walk ends just past the range: libical would otherwise walk on
        // to the next time the rule yields, however far. It takes no UNTIL
        // beside a COUNT, so a count is kept here instead.
        Date walkEnd = to.adding(2 * 86400);
        bool ownEndSooner = false;
        if (!icaltime_is_null_time(recurrence.until))
            if (auto own = toInstant(recurrence.until, context, local); own && *own < walkEnd) ownEndSooner = true;
        if (!ownEndSooner) recurrence.until = untilFor(walkEnd, dtstart);
        recurrence.count = 0;
        // A rule with BY parts passes every period between the times it
        // yields, inside libical, all of them spent at once: one that would
        // pass more than a series' steps is skipped, and so is one that would
        // pass more than the range has left.
        Date walkStart = jumps ? jump : *start;
        const bool byParts = RecurrenceWalk::hasByParts(recurrence);
        const double walkPeriods = std::ceil(RecurrenceWalk::periods(recurrence, walkEnd.secondsSince(walkStart)));
        bool walksTooFar = byParts && walkPeriods > static_cast<double>(budget.stepsPerSeries);
        bool rangeTooShort =
            byParts && !walksTooFar &&
            static_cast<double>(budget.steps) + walkPeriods > static_cast<double>(budget.stepsPerRange);
        if (walksTooFar) noteSkipped(uid(master));
        if (rangeTooShort) noteRangeSpent();
        // One that never falls yields nothing: libical is not asked, as it
        // would search years for a first time just to make its iterator.
        const bool neverFalls = byParts && RecurrenceWalk::daysNeverInMonths(recurrence);
        const bool walked = !walksTooFar && !rangeTooShort && !neverFalls;
        if (byParts && walked) budget.steps += static_cast<size_t>(walkPeriods);
        // A rule of seconds, minutes or hours with nothing but its interval
        // starts afresh at its last step before the range: libical would
        // otherwise walk every step from a start centuries earlier.
        icaltimetype first = dtstart;
        if (double step = plainStepSeconds(recurrence); step > 0 && jumps) {
            double steps = std::floor(jump.secondsSince(*start) / step);
            if (steps > 1 && steps * step < 4e11) {
                long long shift = static_cast<long long>(steps * step);
                while (shift > 0) {  // icaltime_adjust takes an int of seconds
                    int part = static_cast<int>(std::min<long long>(shift, 1'000'000'000));
                    icaltime_adjust(&first, 0, 0, 0, part);
                    shift -= part;
                }
            }
        }
        icalrecur_iterator* iterator = walked ? icalrecur_iterator_new(recurrence, first) : nullptr;
        if (iterator) {
            if (jumps && icaltime_compare(first, dtstart) == 0) {
                icaltimetype target = icaltime_from_timet_with_zone(static_cast<time_t>(jump.secondsSince1970()),
                                                                    dtstart.is_date, icaltimezone_get_utc_timezone());
                if (context.zone) target = icaltime_convert_to_zone(target, context.zone);
                icalrecur_iterator_set_start(iterator, target);
            }
            size_t yielded = 0;
            for (size_t step = 0; step < budget.stepsPerSeries; ++step) {
                // Without BY parts each call is one period.
                if (!byParts) {
                    if (budget.steps >= budget.stepsPerRange) {
                        noteRangeSpent();
                        break;
                    }
                    ++budget.steps;
                }
                icaltimetype next = icalrecur_iterator_next(iterator);
                if (icaltime_is_null_time(next)) break;
                if (count > 0 && ++yielded > static_cast<size_t>(count)) break;
                auto s = toInstant(next, context, local);
                if (!s) break;
                if (*s >= to) break;
                if (!add(*s)) break;
            }
            icalrecur_iterator_free(iterator);
        }
    }
    for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
        icaldatetimeperiodtype value = icalproperty_get_rdate(p);
        icaltimetype t = icaltime_is_null_time(value.time) ? value.period.start : value.time;
        TimeContext rContext = context;
        if (icalparameter* tz = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER))
            if (const char* id = icalparameter_get_tzid(tz)) {
                rContext.tzid = id;
                rContext.zone = icalcomponent_get_timezone(documentOf(master), id);
            }
        if (auto s = toInstant(t, rContext, local)) add(*s);
    }
    std::sort(out.begin(), out.end(), [](const Occurrence& a, const Occurrence& b) { return a.start < b.start; });
    return out;
}

}  // namespace brimlet::ICalendarItems
