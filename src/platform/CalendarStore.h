#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar/CalendarEvent.h"
#include "core/storage/Date.h"
#include "core/text/Calendar.h"

namespace brimlet {

// The user's calendars and reminder lists. Queries read files and may be
// slow: the calendar service calls them on its worker thread, one at a time.
class CalendarStore {
public:
    enum class Completion { completed, notFound, recurring, conflict, failed };
    // One calendar or reminders list the store reads.
    struct Collection {
        std::string name;
        std::optional<std::string> color;  // "#rrggbb"
        bool holdsReminders = false;
        friend bool operator==(const Collection&, const Collection&) = default;
    };

    virtual ~CalendarStore() = default;

    // Every occurrence overlapping [from, to), sorted, in the calendar's zone.
    virtual std::vector<CalendarEvent> events(Date from, Date to, const Calendar& calendar) = 0;
    // Open reminders due before `dueBefore` (overdue ones included), leaving
    // out the list whose id is `hiddenList`.
    virtual std::vector<ReminderItem> reminders(Date dueBefore, const std::optional<std::string>& hiddenList,
                                                const Calendar& calendar) = 0;
    // Marks one reminder completed, keeping everything else in its file.
    virtual Completion complete(const std::string& reminderID, Date now) = 0;
    // The folders whose changes change the answers.
    virtual std::vector<std::filesystem::path> watchedFolders() = 0;
    // Something in the folders changed: the next query reads them again.
    virtual void markChanged() {}

    // Which kind of store answers: "vdir" or "eds".
    virtual std::string_view backend() const { return "vdir"; }
    // Whether the store can be read now (a store reached through a service
    // is not while that service is gone). May try to reach it again.
    virtual bool isReadable() { return true; }
    // Called from any thread when the store noticed a change of its own
    // (outside the watched folders) or lost or regained its service.
    virtual void setChangeHandler(std::function<void()>) {}
    // The calendars, then the reminders lists, each by name, that the
    // queries read; none where the store does not list them (the folders,
    // which the folder setting names).
    virtual std::vector<Collection> collections() { return {}; }
};

}  // namespace brimlet
