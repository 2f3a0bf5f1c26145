/*
 * Works out what a sync has to do without carrying it out: the new task list and the reminders to
 * create, rewrite and delete. merge() walks the tasks first, pairing linked ones with their
 * snapshots and letting the later change win, then takes in open reminders that no task has
 * claimed. Dates are compared in the form a reminder can hold, so a changed deadline alone causes
 * no update.
 */
#include "core/tasks/ReminderSyncLogic.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/storage/BrimletCommand.h"

namespace brimlet::ReminderSyncLogic {

Due due(const TaskItem& task, const Calendar& calendar) {
    if (task.remindAt) return {task.remindAt, true};
    if (task.day) return {calendar.startOfDay(*task.day), false};
    return {std::nullopt, false};
}

bool differs(const TaskItem& task, const ReminderSnapshot& snapshot, const Calendar& calendar) {
    if (task.title != snapshot.title) return true;
    if (task.isDone != snapshot.isCompleted) return true;
    Due mine = due(task, calendar);
    if (!mine.date && !snapshot.due) return false;
    if (!mine.date || !snapshot.due) return true;
    if (mine.hasTime != snapshot.dueHasTime) return true;
    // Less than a minute apart counts as equal: 30 seconds is no difference, 60 is.
    if (mine.hasTime) return std::fabs(mine.date->secondsSince(*snapshot.due)) >= 60;
    return !calendar.isSameDay(*mine.date, *snapshot.due);
}

void apply(const ReminderSnapshot& snapshot, TaskItem& task, Date now, const Calendar& calendar) {
    task.title = snapshot.title;
    // completedAt is touched only when completion changes, so a finish time the task already has
    // survives a mere rename.
    if (snapshot.isCompleted != task.isDone) {
        task.isDone = snapshot.isCompleted;
        task.completedAt =
            snapshot.isCompleted ? std::optional<Date>(snapshot.completedAt.value_or(now)) : std::nullopt;
    }
    if (!snapshot.due) {
        task.day.reset();
        task.remindAt.reset();
    } else {
        // A reminder due at 14:30 gives the start of that day and remindAt 14:30; one with a date
        // only clears remindAt.
        task.day = calendar.startOfDay(*snapshot.due);
        task.remindAt = snapshot.dueHasTime ? snapshot.due : std::nullopt;
    }
    task.reminderID = snapshot.id;
    task.modifiedAt = snapshot.modifiedAt.value_or(now);
}

Plan merge(const std::vector<TaskItem>& tasks, const std::vector<ReminderSnapshot>& remote,
           const std::set<std::string>& deletedRemoteIDs, std::optional<Date> lastSync, Date now,
           const Calendar& calendar) {
    // The first snapshot of an id counts; later duplicates are ignored
    // everywhere, also for import.
    std::map<std::string, const ReminderSnapshot*> index;
    for (const ReminderSnapshot& snapshot : remote) index.try_emplace(snapshot.id, &snapshot);

    Plan plan;
    std::set<std::string> seen;
    for (const TaskItem& task : tasks) {
        if (!task.reminderID) {
            plan.tasks.push_back(task);
            if (!task.isDone) plan.create.push_back(task);
            continue;
        }
        auto found = index.find(*task.reminderID);
        if (found == index.end()) {
            // A task unchanged since the last sync is dropped along with its reminder. One changed
            // later, or with no sync before, stays, loses its dead link and gets a new reminder if
            // open.
            if (lastSync && task.lastChange() <= *lastSync) continue;  // deleted in Reminders
            TaskItem unlinked = task;
            unlinked.reminderID.reset();
            plan.tasks.push_back(unlinked);
            if (!unlinked.isDone) plan.create.push_back(unlinked);
            continue;
        }
        const ReminderSnapshot& snapshot = *found->second;
        seen.insert(snapshot.id);
        if (!differs(task, snapshot, calendar)) {
            plan.tasks.push_back(task);
        } else if (snapshot.modifiedAt.value_or(Date::distantPast()) > task.lastChange()) {
            // The reminder must be strictly newer to get here; on a tie the task wins and the
            // reminder is rewritten.
            TaskItem updated = task;
            apply(snapshot, updated, now, calendar);
            plan.tasks.push_back(std::move(updated));
        } else {
            plan.tasks.push_back(task);
            plan.update.push_back(task);
        }
    }

    for (const ReminderSnapshot& snapshot : remote) {
        if (index.at(snapshot.id) != &snapshot) continue;  // a later duplicate
        // Completed reminders without a task are not imported, and an id in deletedRemoteIDs must
        // not come back as a new task while its reminder still exists.
        if (seen.contains(snapshot.id) || deletedRemoteIDs.contains(snapshot.id) || snapshot.isCompleted) continue;
        TaskItem task(makeUUIDString(), snapshot.title, false, snapshot.modifiedAt.value_or(now));
        apply(snapshot, task, now, calendar);
        plan.tasks.push_back(std::move(task));
    }

    // Ids already gone from the remote list need no removal.
    for (const std::string& id : deletedRemoteIDs)  // a std::set iterates in ascending order
        if (index.contains(id)) plan.deleteIDs.push_back(id);
    return plan;
}

}  // namespace brimlet::ReminderSyncLogic
