/*
 * Translates in both directions between VTODO components and the plain reminder values of the
 * sync. Reading gathers a component into a snapshot; writing goes through fill, which reads the
 * current state back and touches completion and DUE only where the wanted value differs. Ticking
 * off a repeating reminder works on two copies of it: moveToNextOccurrence advances one,
 * makeDoneOccurrence turns the other into a finished single item. The functions keep no state
 * between calls, and the writing ones edit the component they are given in place.
 */
#include "platform/linux/vdir/VdirReminderMapping.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace brimlet::VdirReminderMapping {

namespace {

// A missing text (null) and one of nothing but whitespace both come back empty, so a caller has
// one case to test.
std::string trimmed(const char* text) {
    if (!text) return {};
    std::string value(text);
    auto first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    auto last = value.find_last_not_of(" \t\r\n");
    return value.substr(first, last - first + 1);
}

Date fromTimeT(time_t seconds) {
    return Date::fromSecondsSince1970(static_cast<double>(seconds));
}

// An instant from a DATE-TIME property value: UTC or zoned exactly; floating
// (or a TZID nobody defined) as the wall time in the calendar's zone.
std::optional<Date> instant(const icaltimetype& time, const Calendar& calendar) {
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return std::nullopt;
    if (icaltime_is_utc(time)) return fromTimeT(icaltime_as_timet_with_zone(time, icaltimezone_get_utc_timezone()));
    // A floating time carries no zone pointer, which is how it falls through to the calendar
    // below.
    if (time.zone) return fromTimeT(icaltime_as_timet_with_zone(time, time.zone));
    return calendar.date(time.year, time.month, time.day, time.hour, time.minute, time.second);
}

// Looks at the first property of the kind. A missing property and an unusable value both give
// nothing, so callers can't tell them apart.
std::optional<Date> propertyInstant(icalcomponent* todo, icalproperty_kind kind, const Calendar& calendar) {
    icalproperty* property = icalcomponent_get_first_property(todo, kind);
    if (!property) return std::nullopt;
    return instant(icalproperty_get_datetime_with_component(property, todo), calendar);
}

// hasTime can be true without a date, when a DUE has a clock time that yields no instant. Readers
// must test the date first, as sameDue and snapshot do.
struct Due {
    std::optional<Date> date;
    bool hasTime = false;
};

Due readDue(icalcomponent* todo, const Calendar& calendar) {
    icalproperty* property = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY);
    if (!property) return {};
    icaltimetype time = icalproperty_get_datetime_with_component(property, todo);
    if (icaltime_is_null_time(time)) return {};
    if (icaltime_is_date(time)) return {calendar.date(time.year, time.month, time.day), false};
    return {instant(time, calendar), true};
}

// The instant a DTSTART or DUE value stands for; a date is the start of its day.
std::optional<Date> valueInstant(const icaltimetype& time, const Calendar& calendar) {
    if (icaltime_is_null_time(time)) return std::nullopt;
    if (icaltime_is_date(time)) return calendar.date(time.year, time.month, time.day);
    return instant(time, calendar);
}

// Takes the day as the calendar sees it, not the UTC day: 23:30 UTC on 1 March is 2 March in a
// calendar two hours ahead.
icaltimetype dateValue(Date date, const Calendar& calendar) {
    auto day = calendar.components(date);
    icaltimetype value = icaltime_null_date();
    value.year = day.year;
    value.month = day.month;
    value.day = day.day;
    return value;
}

// Decides whether the stored DUE may stay as written. Going from a date to a date-time is a change
// even at the same midnight. Two times less than a minute apart count as equal: 09:00:30 stored
// against 09:00:00 wanted stays, while a full 60 seconds is a change. Dates are compared by day.
bool sameDue(const Due& current, const ReminderWrite& write, const Calendar& calendar) {
    if (!current.date || !write.due) return !current.date && !write.due;
    if (current.hasTime != write.dueHasTime) return false;
    if (write.dueHasTime) return std::fabs(current.date->secondsSince(*write.due)) < 60;
    return calendar.isSameDay(*current.date, *write.due);
}

// Floors before the cast, which would otherwise round towards zero: -0.5 must become second -1,
// not 0. The 0 argument asks for a date-time rather than a date.
icaltimetype utcTime(Date date) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(std::floor(date.secondsSince1970())), 0,
                                         icaltimezone_get_utc_timezone());
}

// Asks for the first match again on each round, because the property just found is freed. Removing
// only detaches it from the component, so it has to be freed here.
void removeAll(icalcomponent* todo, icalproperty_kind kind) {
    while (icalproperty* property = icalcomponent_get_first_property(todo, kind)) {
        icalcomponent_remove_property(todo, property);
        icalproperty_free(property);
    }
}

// The component owns the property afterwards. It must be a new one: if it already sat in this
// component, removeAll would free it before it is added.
void setProperty(icalcomponent* todo, icalproperty* property) {
    removeAll(todo, icalproperty_isa(property));
    icalcomponent_add_property(todo, property);
}

// A DTSTART must not lie after the DUE and must be of its value type. When a
// new DUE breaks that, the start moves with it, keeping its distance before
// the old DUE; without an old DUE to measure from, the start is dropped.
void keepStartBeforeDue(icalcomponent* todo, std::optional<Date> oldDue, const Calendar& calendar) {
    icalproperty* startProperty = icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY);
    icalproperty* dueProperty = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY);
    if (!startProperty || !dueProperty) return;
    icaltimetype start = icalproperty_get_datetime_with_component(startProperty, todo);
    icaltimetype due = icalproperty_get_datetime_with_component(dueProperty, todo);
    auto startAt = valueInstant(start, calendar);
    auto dueAt = valueInstant(due, calendar);
    if (!startAt || !dueAt) return;
    bool sameType = icaltime_is_date(start) == icaltime_is_date(due);
    // A start equal to the DUE may stay. A start of the other value type may not, however early it
    // lies.
    if (sameType && startAt->secondsSince(*dueAt) <= 0) return;
    // This frees the property behind startProperty; from here on only the values read before may
    // be used.
    removeAll(todo, ICAL_DTSTART_PROPERTY);
    if (!oldDue) return;
    // With a start at 09:00 and an old DUE at 12:00 on 10 March the lead is 10800 seconds, so a
    // new DUE at 15:00 on 12 March puts the start at 12:00 that day. A start that lay after the
    // old DUE has a negative lead and is not put back.
    double lead = oldDue->secondsSince(*startAt);
    if (lead < 0) return;
    Date moved = dueAt->adding(-lead);
    icalcomponent_add_property(
        todo, icalproperty_new_dtstart(icaltime_is_date(due) ? dateValue(moved, calendar) : utcTime(moved)));
}

}  // namespace

ReminderSnapshot snapshot(icalcomponent* todo, const Calendar& calendar) {
    ReminderSnapshot result;
    const char* uid = icalcomponent_get_uid(todo);
    result.id = uid ? uid : "";
    result.title = trimmed(icalcomponent_get_summary(todo));
    if (result.title.empty()) result.title = "Untitled";
    result.completedAt = propertyInstant(todo, ICAL_COMPLETED_PROPERTY, calendar);
    icalproperty* status = icalcomponent_get_first_property(todo, ICAL_STATUS_PROPERTY);
    // Either sign is enough: a VTODO with a COMPLETED time but no STATUS counts as done.
    result.isCompleted =
        (status && icalproperty_get_status(status) == ICAL_STATUS_COMPLETED) || result.completedAt.has_value();
    Due due = readDue(todo, calendar);
    result.due = due.date;
    // Clears the flag when the DUE gave no date, so in a snapshot dueHasTime implies a due date.
    result.dueHasTime = due.date && due.hasTime;
    result.modifiedAt = propertyInstant(todo, ICAL_LASTMODIFIED_PROPERTY, calendar);
    if (!result.modifiedAt) result.modifiedAt = propertyInstant(todo, ICAL_DTSTAMP_PROPERTY, calendar);
    return result;
}

void fill(icalcomponent* todo, const ReminderWrite& write, const Calendar& calendar, Date now) {
    setProperty(todo, icalproperty_new_summary(write.title.c_str()));

    // Uses the same reading of "done" as the sync. When it already agrees with the write, STATUS,
    // COMPLETED and PERCENT-COMPLETE all stay, including a STATUS that only says the work is under
    // way and an earlier completion time.
    bool wasCompleted = snapshot(todo, calendar).isCompleted;
    if (write.isDone != wasCompleted) {
        removeAll(todo, ICAL_STATUS_PROPERTY);
        removeAll(todo, ICAL_COMPLETED_PROPERTY);
        removeAll(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
        if (write.isDone) {
            icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_COMPLETED));
            icalcomponent_add_property(todo, icalproperty_new_completed(utcTime(write.completedAt.value_or(now))));
            icalcomponent_add_property(todo, icalproperty_new_percentcomplete(100));
        }
    }

    // The old due date is read before the DUE is removed, because keepStartBeforeDue needs it to
    // measure the distance to the start.
    if (Due current = readDue(todo, calendar); !sameDue(current, write, calendar)) {
        removeAll(todo, ICAL_DUE_PROPERTY);
        if (write.due)
            icalcomponent_add_property(
                todo, icalproperty_new_due(write.dueHasTime ? utcTime(*write.due) : dateValue(*write.due, calendar)));
        // Has to follow the add, since it reads the new DUE from the component. If the write has
        // no due date it finds none and leaves DTSTART alone.
        keepStartBeforeDue(todo, current.date, calendar);
    }

    setProperty(todo, icalproperty_new_lastmodified(utcTime(now)));
    setProperty(todo, icalproperty_new_dtstamp(utcTime(now)));
}

// Looks for RRULE alone; a VTODO that lists its dates by RDATE does not count as repeating.
bool repeats(icalcomponent* todo) {
    return icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY) != nullptr;
}

// Works in two phases: first it searches for the next occurrence without touching the component,
// then it rewrites the dates, the count and the completion. The caller relies on this, because
// after a false it goes on to fill the same VTODO.
bool moveToNextOccurrence(icalcomponent* todo, Date now) {
    icalproperty* ruleProperty = icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY);
    icalproperty* startProperty = icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY);
    icalproperty* dueProperty = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY);
    // The rule counts from DTSTART; a reminder with a DUE only repeats its DUE.
    icalproperty* anchorProperty = startProperty ? startProperty : dueProperty;
    if (!ruleProperty || !anchorProperty) return false;
    icaltimetype anchor = icalproperty_get_datetime_with_component(anchorProperty, todo);
    if (icaltime_is_null_time(anchor)) return false;
    icalrecurrencetype rule = icalproperty_get_rrule(ruleProperty);

    std::vector<icaltimetype> excluded;
    for (icalproperty* ex = icalcomponent_get_first_property(todo, ICAL_EXDATE_PROPERTY); ex;
         ex = icalcomponent_get_next_property(todo, ICAL_EXDATE_PROPERTY))
        excluded.push_back(icalproperty_get_datetime_with_component(ex, todo));
    auto isExcluded = [&](const icaltimetype& time) {
        for (const auto& ex : excluded)
            if (icaltime_compare(ex, time) == 0) return true;
        return false;
    };

    icalrecur_iterator* iterator = icalrecur_iterator_new(rule, anchor);
    if (!iterator) {
        icalerror_clear_errno();
        return false;
    }
    // Occurrences up to and including the current one are used up; a rule
    // that finds none after it within the budget has ended.
    constexpr int budget = 1000;
    int usedUp = 0;
    icaltimetype next = icaltime_null_time();
    // The budget counts steps, not hits, so a rule whose coming occurrences are all excluded still
    // ends the loop.
    for (int step = 0; step < budget; ++step) {
        icaltimetype occurrence = icalrecur_iterator_next(iterator);
        if (icaltime_is_null_time(occurrence)) break;
        if (icaltime_compare(occurrence, anchor) <= 0 || isExcluded(occurrence)) {
            ++usedUp;
            continue;
        }
        next = occurrence;
        break;
    }
    icalrecur_iterator_free(iterator);
    // libical keeps its error number until it is cleared; an error from walking the rule must not
    // show up in a later, unrelated check.
    icalerror_clear_errno();
    if (icaltime_is_null_time(next)) return false;

    // The new anchor stays in the zone of the old one, so a series at 09:00 local time remains at
    // 09:00 local time.
    next.zone = anchor.zone;
    // Changes the value inside the existing property instead of replacing the property, so
    // parameters such as its TZID remain.
    auto set = [](icalproperty* property, icaltimetype value) {
        if (icalproperty_isa(property) == ICAL_DTSTART_PROPERTY)
            icalproperty_set_dtstart(property, value);
        else
            icalproperty_set_due(property, value);
    };
    if (icalproperty* other = anchorProperty == startProperty ? dueProperty : nullptr) {
        // The DUE keeps its wall-clock distance from the start (a DST change
        // between the two occurrences moves neither hour).
        icaltimetype value = icalproperty_get_datetime_with_component(other, todo);
        auto wall = [](icaltimetype time) {
            time.zone = nullptr;
            return time;
        };
        bool sameKind = value.zone == anchor.zone && icaltime_is_date(value) == icaltime_is_date(anchor);
        // With the same zone and value type, a start at 09:00 and a DUE at 17:00 stay eight hours
        // apart on the clock. Otherwise the DUE moves by the step of the start: a start date going
        // from 1 to 8 March takes a DUE of 1 March 18:00 to 8 March 18:00.
        icaltimetype moved = sameKind ? icaltime_add(next, icaltime_subtract(wall(value), wall(anchor)))
                                      : icaltime_add(value, icaltime_subtract(next, anchor));
        moved.zone = value.zone;
        set(other, moved);
    }
    set(anchorProperty, next);
    if (rule.count > 0) {
        // COUNT=5 with only the current occurrence passed becomes 4; one excluded date skipped on
        // the way makes it 3. At least one is always taken off, even if the rule never produced
        // the anchor itself, and the result stays at 1 or more so that the rule keeps a count. The
        // rule is a local copy, hence the write back.
        rule.count = std::max(1, rule.count - std::max(1, usedUp));
        icalproperty_set_rrule(ruleProperty, rule);
    }
    removeAll(todo, ICAL_STATUS_PROPERTY);
    removeAll(todo, ICAL_COMPLETED_PROPERTY);
    removeAll(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
    setProperty(todo, icalproperty_new_lastmodified(utcTime(now)));
    setProperty(todo, icalproperty_new_dtstamp(utcTime(now)));
    return true;
}

void makeDoneOccurrence(icalcomponent* todo, const std::string& uid, const ReminderWrite& write,
                        const Calendar& calendar, Date now) {
    // A remaining RRULE would make the copy a second series. CREATED and RELATED-TO go as well
    // because the new ones are added below without replacing older ones.
    for (auto kind : {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY, ICAL_CREATED_PROPERTY,
                      ICAL_RELATEDTO_PROPERTY})
        removeAll(todo, kind);
    // Must be read before the UID is replaced: the text belongs to the old UID property, which
    // setProperty frees.
    const char* series = icalcomponent_get_uid(todo);
    if (series) icalcomponent_add_property(todo, icalproperty_new_relatedto(series));
    setProperty(todo, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(todo, icalproperty_new_created(utcTime(now)));
    fill(todo, write, calendar, now);
}

// The caller owns the returned component until it adds it to a calendar. On the fresh VTODO fill
// sees an open reminder without a DUE, so completion and DUE properties appear only if the write
// asks for them.
icalcomponent* makeTodo(const std::string& uid, const ReminderWrite& write, const Calendar& calendar, Date now) {
    icalcomponent* todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
    icalcomponent_add_property(todo, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(todo, icalproperty_new_created(utcTime(now)));
    fill(todo, write, calendar, now);
    return todo;
}

}  // namespace brimlet::VdirReminderMapping
