/*
 * Orders and filters the calendar's lists and picks the events to announce at a given moment.
 * Announcing depends on a set the caller keeps between calls; the other functions hold no state.
 */
#include "core/calendar/CalendarRules.h"

#include <algorithm>
#include <cmath>

namespace brimlet::CalendarRules {

void sortEvents(std::vector<CalendarEvent>& events) {
    std::stable_sort(events.begin(), events.end(), [](const CalendarEvent& a, const CalendarEvent& b) {
        if (a.isAllDay != b.isAllDay) return a.isAllDay;
        return a.start < b.start;
    });
}

std::vector<CalendarEvent> upcoming(const std::vector<CalendarEvent>& events, Date now) {
    std::vector<CalendarEvent> out;
    for (const auto& event : events)
        if (!event.isAllDay && event.end > now) out.push_back(event);
    return out;
}

void sortReminders(std::vector<ReminderItem>& reminders) {
    std::stable_sort(reminders.begin(), reminders.end(), [](const ReminderItem& a, const ReminderItem& b) {
        // A missing date counts as the far future, which puts undated items at the end.
        return a.due.value_or(Date::distantFuture()) < b.due.value_or(Date::distantFuture());
    });
}

int64_t minutesUntil(double leadSeconds) {
    double minutes = std::ceil(leadSeconds / 60);
    // Written as a negation so that NaN gives 0 too. A lead of 61 seconds gives 2, one of -20
    // gives 0.
    if (!(minutes >= 1)) return 0;
    // The cap keeps the cast within the range of int64_t.
    return static_cast<int64_t>(std::min(minutes, 1e15));
}

std::vector<Announcement> announcements(const std::vector<CalendarEvent>& upcoming, Date now,
                                        std::set<std::string>& announced) {
    std::vector<Announcement> out;
    for (const auto& event : upcoming) {
        double lead = event.start.secondsSince(now);
        if (!(lead > -announceAfter && lead <= announceBefore)) continue;
        // Comes after the window test, so an event seen too early is not marked and can still be
        // announced later.
        if (!announced.insert(event.id).second) continue;
        out.push_back({event.id, event.title, minutesUntil(lead), event.joinURL});
    }
    return out;
}

}  // namespace brimlet::CalendarRules
