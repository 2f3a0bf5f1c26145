#pragma once

#include <optional>
#include <vector>

#include "core/storage/Date.h"
#include "core/tasks/TaskItem.h"
#include "core/tasks/TaskRepeat.h"
#include "core/text/Calendar.h"

namespace brimlet {

// The planning questions of the task list. Pure: results are new lists in
// list order where a query keeps it.
//
// The planned day of a task is the start of its `day`, else of its
// `remindAt`'s day; a task with neither is in the Inbox.
namespace TaskPlanner {

// Open tasks planned for today or earlier, or due before tomorrow, ordered
// by time; then the tasks completed today.
std::vector<TaskItem> today(const std::vector<TaskItem>& tasks, Date now, const Calendar& calendar);
// Open tasks without a planned day.
std::vector<TaskItem> inbox(const std::vector<TaskItem>& tasks, const Calendar& calendar);
// The start of the date's day and the following days, `count` in all.
std::vector<Date> days(Date from, int count, const Calendar& calendar);
// The tasks of one day of the week board: planned that day (today's column
// also holds open tasks left from earlier days); open ones by time, then done.
std::vector<TaskItem> tasksOn(Date day, const std::vector<TaskItem>& tasks, Date now, const Calendar& calendar);

std::optional<Date> plannedDay(const TaskItem& task, const Calendar& calendar);
// Open, and past its deadline or planned before today.
bool isOverdue(const TaskItem& task, Date now, const Calendar& calendar);
bool isInInbox(const TaskItem& task, const Calendar& calendar);

// The next task of a repeating series: a new open task on the rule's first
// date after today, its reminder and deadline the same days away from its
// day at the same clock times.
TaskItem nextOccurrence(const TaskItem& task, TaskRepeat rule, Date now, const Calendar& calendar);

// Tasks with a reminder by reminder time (stable), then the others in order.
std::vector<TaskItem> sortByTime(std::vector<TaskItem> tasks, const Calendar& calendar);

}  // namespace TaskPlanner

}  // namespace brimlet
