/*
 * Answers planning questions over a read-only task list by reducing a task to one planned day and
 * comparing that with day starts from the calendar. today and tasksOn split their matches into
 * open and done and join them again with the open ones sorted by time. nextOccurrence steps a
 * repeat rule forward and builds a fresh task from the result. Nothing is kept between calls.
 */
#include "core/tasks/TaskPlanner.h"

#include <algorithm>

#include "core/storage/BrimletCommand.h"

namespace brimlet::TaskPlanner {

namespace {

// Bounds the loop in nextOccurrence, since nextDate may return its input unchanged and would then
// never pass today. Daily steps reach a little over 13 years.
constexpr int kMaxRepeatSteps = 5000;

// Open tasks by time, then the done ones in list order.
std::vector<TaskItem> openByTimeThenDone(std::vector<TaskItem> open, std::vector<TaskItem> done,
                                         const Calendar& calendar) {
    std::vector<TaskItem> out = sortByTime(std::move(open), calendar);
    out.insert(out.end(), std::make_move_iterator(done.begin()), std::make_move_iterator(done.end()));
    return out;
}

}  // namespace

// An explicit day wins even if the reminder lies on another day.
std::optional<Date> plannedDay(const TaskItem& task, const Calendar& calendar) {
    if (task.day) return calendar.startOfDay(*task.day);
    if (task.remindAt) return calendar.startOfDay(*task.remindAt);
    return std::nullopt;
}

std::vector<TaskItem> today(const std::vector<TaskItem>& tasks, Date now, const Calendar& calendar) {
    Date today = calendar.startOfDay(now);
    Date tomorrow = calendar.addingDays(1, today).value_or(now);
    std::vector<TaskItem> open;
    std::vector<TaskItem> done;
    for (const TaskItem& task : tasks) {
        if (task.isDone) {
            // Done tasks are chosen by when they were completed, whatever day they were planned
            // for; tasksOn instead keeps them on their planned day.
            if (task.completedAt && calendar.isSameDay(*task.completedAt, now)) done.push_back(task);
            continue;
        }
        auto planned = plannedDay(task, calendar);
        // A task planned for Friday whose deadline is tonight is therefore listed today as well.
        if ((planned && *planned <= today) || (task.deadline && *task.deadline < tomorrow)) open.push_back(task);
    }
    return openByTimeThenDone(std::move(open), std::move(done), calendar);
}

std::vector<TaskItem> inbox(const std::vector<TaskItem>& tasks, const Calendar& calendar) {
    std::vector<TaskItem> out;
    for (const TaskItem& task : tasks)
        if (!task.isDone && !plannedDay(task, calendar)) out.push_back(task);
    return out;
}

std::vector<Date> days(Date from, int count, const Calendar& calendar) {
    std::vector<Date> out;
    // Also keeps a negative count from becoming a huge size in reserve.
    if (count <= 0) return out;
    Date start = calendar.startOfDay(from);
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (auto day = calendar.addingDays(i, start)) out.push_back(*day);
    return out;
}

std::vector<TaskItem> tasksOn(Date day, const std::vector<TaskItem>& tasks, Date now, const Calendar& calendar) {
    Date column = calendar.startOfDay(day);
    Date today = calendar.startOfDay(now);
    std::vector<TaskItem> open;
    std::vector<TaskItem> done;
    for (const TaskItem& task : tasks) {
        auto planned = plannedDay(task, calendar);
        if (!planned) continue;
        // An open task planned for Monday shows in Wednesday's column when Wednesday is today;
        // once done it belongs to Monday again.
        bool belongs = *planned == column || (column == today && *planned < today && !task.isDone);
        if (belongs) (task.isDone ? done : open).push_back(task);
    }
    return openByTimeThenDone(std::move(open), std::move(done), calendar);
}

bool isOverdue(const TaskItem& task, Date now, const Calendar& calendar) {
    if (task.isDone) return false;
    if (task.deadline && *task.deadline < now) return true;
    auto planned = plannedDay(task, calendar);
    // A task planned for today is not late by its day, though a deadline earlier today already
    // makes it so above.
    return planned && *planned < calendar.startOfDay(now);
}

bool isInInbox(const TaskItem& task, const Calendar& calendar) {
    return !plannedDay(task, calendar);
}

TaskItem nextOccurrence(const TaskItem& task, TaskRepeat rule, Date now, const Calendar& calendar) {
    Date anchor = task.day ? *task.day : calendar.startOfDay(task.remindAt.value_or(now));
    Date today = calendar.startOfDay(now);
    // One step is taken even if the anchor lies ahead, so a weekly task for Friday done on
    // Wednesday moves to the Friday after. The loop then skips missed dates: a daily task of
    // Monday done on Thursday steps over Tuesday to Thursday and lands on Friday.
    Date next = nextDate(rule, anchor, calendar);
    for (int step = 0; next <= today && step < kMaxRepeatSteps; ++step) next = nextDate(rule, next, calendar);

    // Keeps the distance in days from the anchor, which may be negative. If the anchor is the 1st
    // and next the 8th, a deadline on the 3rd at 17:00 has offset 2 and becomes the 10th at 17:00.
    auto move = [&](std::optional<Date> moment) -> std::optional<Date> {
        if (!moment) return std::nullopt;
        int64_t offset = calendar.daysBetween(anchor, calendar.startOfDay(*moment));
        Date moved = calendar.addingDays(offset, next).value_or(next);
        auto parts = calendar.components(*moment);
        return calendar.settingTime(parts.hour, parts.minute, parts.second, moved).value_or(moved);
    };

    return TaskItem(makeUUIDString(), task.title, false, now, std::nullopt, move(task.remindAt), next,
                    move(task.deadline), rule);
}

std::vector<TaskItem> sortByTime(std::vector<TaskItem> tasks, const Calendar&) {
    auto timedEnd =
        std::stable_partition(tasks.begin(), tasks.end(), [](const TaskItem& t) { return t.remindAt.has_value(); });
    // The partition above guarantees a reminder in this range, which the comparison dereferences
    // unchecked.
    std::stable_sort(tasks.begin(), timedEnd,
                     [](const TaskItem& a, const TaskItem& b) { return *a.remindAt < *b.remindAt; });
    return tasks;
}

}  // namespace brimlet::TaskPlanner
