#include "platform/linux/vdir/VdirReminderMapping.h"

#include <cmath>
#include <string>

namespace brimlet::VdirReminderMapping {

namespace {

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
    if (time.zone) return fromTimeT(icaltime_as_timet_with_zone(time, time.zone));
    return calendar.date(time.year, time.month, time.day, time.hour, time.minute, time.second);
}

std::optional<Date> propertyInstant(icalcomponent* todo, icalproperty_kind kind, const Calendar& calendar) {
    icalproperty* property = icalcomponent_get_first_property(todo, kind);
    if (!property) return std::nullopt;
    return instant(icalproperty_get_datetime_with_component(property, todo), calendar);
}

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

bool sameDue(const Due& current, const ReminderWrite& write, const Calendar& calendar) {
    if (!current.date || !write.due) return !current.date && !write.due;
    if (current.hasTime != write.dueHasTime) return false;
    if (write.dueHasTime) return std::fabs(current.date->secondsSince(*write.due)) < 60;
    return calendar.isSameDay(*current.date, *write.due);
}

icaltimetype utcTime(Date date) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(std::floor(date.secondsSince1970())), 0,
                                         icaltimezone_get_utc_timezone());
}

void removeAll(icalcomponent* todo, icalproperty_kind kind) {
    while (icalproperty* property = icalcomponent_get_first_property(todo, kind)) {
        icalcomponent_remove_property(todo, property);
        icalproperty_free(property);
    }
}

void setProperty(icalcomponent* todo, icalproperty* property) {
    removeAll(todo, icalproperty_isa(property));
    icalcomponent_add_property(todo, property);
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
    result.isCompleted =
        (status && icalproperty_get_status(status) == ICAL_STATUS_COMPLETED) || result.completedAt.has_value();
    Due due = readDue(todo, calendar);
    result.due = due.date;
    result.dueHasTime = due.date && due.hasTime;
    result.modifiedAt = propertyInstant(todo, ICAL_LASTMODIFIED_PROPERTY, calendar);
    if (!result.modifiedAt) result.modifiedAt = propertyInstant(todo, ICAL_DTSTAMP_PROPERTY, calendar);
    return result;
}

void fill(icalcomponent* todo, const ReminderWrite& write, const Calendar& calendar, Date now) {
    setProperty(todo, icalproperty_new_summary(write.title.c_str()));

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

    if (!sameDue(readDue(todo, calendar), write, calendar)) {
        removeAll(todo, ICAL_DUE_PROPERTY);
        if (write.due && write.dueHasTime) {
            icalcomponent_add_property(todo, icalproperty_new_due(utcTime(*write.due)));
        } else if (write.due) {
            auto day = calendar.components(*write.due);
            icaltimetype date = icaltime_null_date();
            date.year = day.year;
            date.month = day.month;
            date.day = day.day;
            icalproperty* due = icalproperty_new_due(date);
            icalcomponent_add_property(todo, due);
        }
    }

    setProperty(todo, icalproperty_new_lastmodified(utcTime(now)));
    setProperty(todo, icalproperty_new_dtstamp(utcTime(now)));
}

icalcomponent* makeTodo(const std::string& uid, const ReminderWrite& write, const Calendar& calendar, Date now) {
    icalcomponent* todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
    icalcomponent_add_property(todo, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(todo, icalproperty_new_created(utcTime(now)));
    fill(todo, write, calendar, now);
    return todo;
}

}  // namespace brimlet::VdirReminderMapping
