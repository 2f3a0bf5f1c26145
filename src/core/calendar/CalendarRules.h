#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/calendar/CalendarEvent.h"
#include "core/storage/Date.h"

namespace brimlet {

// The calendar's list rules: order, the coming day, and the meeting-soon
// announcements.
namespace CalendarRules {

inline constexpr double announceBefore = 300;  // seconds before the start
inline constexpr double announceAfter = 30;    // seconds after it

struct Announcement {
    std::string id;
    std::string title;
    int64_t minutes = 0;
    std::optional<std::string> joinURL;
};

// Stable: all-day events first, then by start.
void sortEvents(std::vector<CalendarEvent>& events);
// Timed events that have not ended, in their order.
std::vector<CalendarEvent> upcoming(const std::vector<CalendarEvent>& events, Date now);
// Stable by due date; undated reminders last.
void sortReminders(std::vector<ReminderItem>& reminders);

// Whole minutes of a lead time, rounded up; 0 below one.
int64_t minutesUntil(double leadSeconds);
// The events starting within the window that were not announced yet; each
// id goes into `announced`, so an occurrence is announced once per run.
std::vector<Announcement> announcements(const std::vector<CalendarEvent>& upcoming, Date now,
                                        std::set<std::string>& announced);

}  // namespace CalendarRules

}  // namespace brimlet
