#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/storage/Date.h"
#include "core/tasks/ReminderSnapshot.h"
#include "core/tasks/TaskItem.h"
#include "core/text/Calendar.h"

namespace brimlet {

// The rules of the two-way sync between the task list and one Reminders
// list. A task is linked when its reminderID holds a reminder's id.
namespace ReminderSyncLogic {

struct Plan {
    std::vector<TaskItem> tasks;         // the new task list
    std::vector<TaskItem> create;        // open tasks that need a new reminder
    std::vector<TaskItem> update;        // linked tasks whose reminders are rewritten from the task
    std::vector<std::string> deleteIDs;  // reminders to remove, ascending
    friend bool operator==(const Plan&, const Plan&) = default;
};

struct Due {
    std::optional<Date> date;
    bool hasTime = false;
    friend bool operator==(const Due&, const Due&) = default;
};

// The reminder's due date for a task: its reminder time, else its day
// (date only), else none. The deadline is never used.
Due due(const TaskItem& task, const Calendar& calendar);
// Whether a linked task and its reminder disagree on title, completion or due date.
bool differs(const TaskItem& task, const ReminderSnapshot& snapshot, const Calendar& calendar);
// Copies the reminder's title, completion, due date, id and modification time into the task.
void apply(const ReminderSnapshot& snapshot, TaskItem& task, Date now, const Calendar& calendar);

// Of two snapshots with one id, the first counts.
Plan merge(const std::vector<TaskItem>& tasks, const std::vector<ReminderSnapshot>& remote,
           const std::set<std::string>& deletedRemoteIDs, std::optional<Date> lastSync, Date now,
           const Calendar& calendar);

}  // namespace ReminderSyncLogic

}  // namespace brimlet
