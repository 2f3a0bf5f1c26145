#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/storage/Date.h"

namespace brimlet {

// One occurrence of an event, as the calendar views show it.
struct CalendarEvent {
    static constexpr std::string_view defaultColor = "#0a84ff";  // the system blue

    std::string id;  // the item's id, "|", then the start in seconds since 1970
    std::string title;
    Date start;
    Date end;
    bool isAllDay = false;
    std::string color;  // "#rrggbb"
    std::optional<std::string> location;
    std::optional<std::string> joinURL;
    std::string calendarName;

    // "<itemID>|<seconds>": the seconds in the C locale, shortest round-trip
    // fixed notation with at least one decimal ("1750000000.0", never 1.75e+09).
    static std::string makeID(std::string_view itemID, Date start);
    // The item's id: the first non-empty piece of `id` split at "|".
    static std::string itemID(std::string_view id);

    // Started and not yet ended.
    bool isRunning(Date now) const { return start <= now && now < end; }

    friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;
};

// One open reminder.
struct ReminderItem {
    static constexpr std::string_view defaultColor = "#ff9f0a";  // the system orange

    std::string id;  // the item's path below the store's root
    std::string title;
    std::optional<Date> due;
    std::string color;
    std::string listName;

    bool isOverdue(Date now) const { return due && *due < now; }

    friend bool operator==(const ReminderItem&, const ReminderItem&) = default;
};

}  // namespace brimlet
