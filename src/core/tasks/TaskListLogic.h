#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/Date.h"
#include "core/tasks/TaskItem.h"
#include "core/tasks/TaskLookupError.h"
#include "core/tasks/TaskRepeat.h"
#include "core/text/Calendar.h"

namespace brimlet {

// Every rule that changes or orders the task list. The list is in list order
// (the order of open tasks in the Tasks tab); lookups by id take the first
// task with that id. An id that names no task is not an error: nothing
// changes.
namespace TaskListLogic {

// Trims white space and line breaks, then strips leading list markers
// ("- [ ] ", "- [x] ", "* [ ] ", "[ ] ", "[x] ", "- ", "* ", "• ", "+ ",
// ignoring case) until none is left. May return "".
std::string normalizedTitle(std::string_view text);

// Appends a new open task with the cleaned title, `day` moved to the start
// of its day, and returns it; nothing (and no change) for an empty title.
std::optional<TaskItem> add(std::string_view title, std::optional<Date> remindAt, std::optional<Date> day,
                            std::optional<Date> deadline, std::optional<TaskRepeat> repeatRule,
                            std::vector<TaskItem>& tasks, Date now, const Calendar& calendar);
// The same with the title, dates and rule read from typed text.
std::optional<TaskItem> addParsing(std::string_view text, std::vector<TaskItem>& tasks, Date now,
                                   const Calendar& calendar);

// By full id (either case), by an id prefix of 4 or more characters, then by
// title ignoring case.
std::expected<TaskItem, TaskLookupError> find(std::string_view query, const std::vector<TaskItem>& tasks);

// Sets isDone, completedAt and modifiedAt. Completing an open repeating task
// inserts its next occurrence right after it and returns that task.
std::optional<TaskItem> setDone(bool done, std::string_view id, std::vector<TaskItem>& tasks, Date now,
                                const Calendar& calendar);
std::optional<TaskItem> toggle(std::string_view id, std::vector<TaskItem>& tasks, Date now, const Calendar& calendar);

// Plans the task for the day (none: the Inbox, which also clears the
// reminder); a reminder keeps its hour and minute on the new day.
void schedule(std::string_view id, std::optional<Date> day, std::vector<TaskItem>& tasks, Date now,
              const Calendar& calendar);
// Moves the task to `until`'s day; the reminder becomes `until` when there
// was one or `until` lies in today.
void snooze(std::string_view id, Date until, std::vector<TaskItem>& tasks, Date now, const Calendar& calendar);

// Runs the change on a copy; stores it with modifiedAt = now only when it
// differs from the task.
void update(std::string_view id, std::vector<TaskItem>& tasks, Date now, const std::function<void(TaskItem&)>& change);

void remove(std::string_view id, std::vector<TaskItem>& tasks);
// Puts the named tasks, in the given order, into the positions they hold;
// leaves the list unchanged unless the ids name exactly one task per slot.
void reorder(std::vector<TaskItem>& tasks, const std::vector<std::string>& ids);
void clearCompleted(std::vector<TaskItem>& tasks);

// Open tasks with since < remindAt <= now, in list order.
std::vector<TaskItem> dueReminders(const std::vector<TaskItem>& tasks, Date now, Date since);

// Plans open, undated tasks of the earlier file layout (no modifiedAt) for
// today; whether anything changed.
bool migrateLegacy(std::vector<TaskItem>& tasks, Date now, const Calendar& calendar);
// Whether migrateLegacy would change anything: asked without a calendar.
bool hasLegacy(const std::vector<TaskItem>& tasks);

// Open tasks in list order, then done ones, most recently completed first.
std::vector<TaskItem> displayOrder(const std::vector<TaskItem>& tasks);
// The same, taking the list over rather than copying it.
std::vector<TaskItem> displayOrder(std::vector<TaskItem>&& tasks);

}  // namespace TaskListLogic

}  // namespace brimlet
