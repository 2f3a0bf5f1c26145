#pragma once

#include <optional>
#include <string>

#include "core/storage/Date.h"

namespace brimlet {

// One reminder of the synced Reminders list as the merge sees it.
struct ReminderSnapshot {
    std::string id;
    std::string title;
    bool isCompleted = false;
    std::optional<Date> completedAt;
    // For a due date without a time of day, the start of that day.
    std::optional<Date> due;
    bool dueHasTime = false;
    std::optional<Date> modifiedAt;

    friend bool operator==(const ReminderSnapshot&, const ReminderSnapshot&) = default;
};

}  // namespace brimlet
