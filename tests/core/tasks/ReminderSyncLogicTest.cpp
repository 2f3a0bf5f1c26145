/*
 * Checks how local tasks are merged with snapshots of outside reminders. A merge takes both lists,
 * the queued deletions, the last sync time and the current time, and returns a plan: the new task
 * list plus what to create, update and delete on the reminder side. reminderID pairs a task with a
 * snapshot, and when such a pair differs, the modification times decide which side wins. The tests
 * pass in fixed times, so results do not depend on the clock.
 */
#include "core/tasks/ReminderSyncLogic.h"

#include <gtest/gtest.h>

namespace brimlet {
namespace {

const Calendar kCalendar("Europe/London", "en_GB");

Date local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return kCalendar.date(y, mo, d, h, mi, s).value();
}

// Has to stay below kCalendar: globals in one file are initialised from top to bottom, and local()
// already uses the calendar here.
const Date kNow = local(2025, 3, 12, 12);
const Date kLastSync = local(2025, 3, 12, 9);

// lastChange matters twice in a merge: against the last sync when the reminder is missing, and
// against the reminder's own change time when both exist.
TaskItem linked(std::string title, std::string reminderID, Date lastChange) {
    TaskItem t(title + "-id", std::move(title), false, local(2025, 3, 1));
    t.reminderID = std::move(reminderID);
    t.modifiedAt = lastChange;
    return t;
}

// Leaving out modifiedAt gives a reminder whose change time is unknown. It has no due date and is
// not completed until a test says so.
ReminderSnapshot snapshot(std::string id, std::string title, std::optional<Date> modifiedAt = std::nullopt) {
    ReminderSnapshot s;
    s.id = std::move(id);
    s.title = std::move(title);
    s.modifiedAt = modifiedAt;
    return s;
}

std::vector<std::string> titles(const std::vector<TaskItem>& tasks) {
    std::vector<std::string> out;
    for (const auto& t : tasks) out.push_back(t.title);
    return out;
}

TEST(ReminderSyncLogic, DueAndDiffers) {
    TaskItem t = linked("a", "r1", kNow);
    EXPECT_EQ(ReminderSyncLogic::due(t, kCalendar), (ReminderSyncLogic::Due{std::nullopt, false}));
    // A deadline has no effect on the reminder: the due value comes from day and remindAt, so it
    // stays empty here.
    t.deadline = local(2025, 3, 13);
    EXPECT_EQ(ReminderSyncLogic::due(t, kCalendar), (ReminderSyncLogic::Due{std::nullopt, false}));
    ReminderSnapshot s = snapshot("r1", "a");
    EXPECT_FALSE(ReminderSyncLogic::differs(t, s, kCalendar));
    s.title = "A";
    EXPECT_TRUE(ReminderSyncLogic::differs(t, s, kCalendar));
    s.title = "a";

    // Without remindAt the due value is date-only, so 06:00 is cut back to midnight.
    t.day = local(2025, 3, 14, 6);
    EXPECT_EQ(ReminderSyncLogic::due(t, kCalendar), (ReminderSyncLogic::Due{local(2025, 3, 14), false}));
    s.due = local(2025, 3, 14, 18);
    EXPECT_FALSE(ReminderSyncLogic::differs(t, s, kCalendar));  // same day, both date-only
    s.due = local(2025, 3, 15);
    EXPECT_TRUE(ReminderSyncLogic::differs(t, s, kCalendar));

    t.remindAt = local(2025, 3, 14, 9);
    s.due = local(2025, 3, 14, 9);
    EXPECT_TRUE(ReminderSyncLogic::differs(t, s, kCalendar));  // timed against date-only
    s.dueHasTime = true;
    // Timed values are compared by the minute: 9:00:59 equals 9:00, but 9:01:00 below does not.
    s.due = local(2025, 3, 14, 9, 0, 59);
    EXPECT_FALSE(ReminderSyncLogic::differs(t, s, kCalendar));
    s.due = local(2025, 3, 14, 9, 1, 0);
    EXPECT_TRUE(ReminderSyncLogic::differs(t, s, kCalendar));
    s.due = local(2025, 3, 14, 9);
    s.isCompleted = true;
    EXPECT_TRUE(ReminderSyncLogic::differs(t, s, kCalendar));
}

TEST(ReminderSyncLogic, FirstSyncUnlinksTasksWhoseRemindersAreGone) {
    TaskItem open = linked("open", "gone1", kNow);
    TaskItem done = linked("done", "gone2", kNow);
    done.isDone = true;
    // Without an earlier sync a missing reminder does not prove a deletion, so the tasks lose
    // their link but survive. Only the open one is queued for a new reminder.
    auto plan = ReminderSyncLogic::merge({open, done}, {}, {}, std::nullopt, kNow, kCalendar);
    EXPECT_EQ(titles(plan.tasks), (std::vector<std::string>{"open", "done"}));
    EXPECT_FALSE(plan.tasks[0].reminderID);
    EXPECT_FALSE(plan.tasks[1].reminderID);
    EXPECT_EQ(titles(plan.create), (std::vector<std::string>{"open"}));
    EXPECT_EQ(plan.create[0].id, plan.tasks[0].id);
    EXPECT_TRUE(plan.update.empty());
}

TEST(ReminderSyncLogic, RemoteDeletionDeletesUnchangedTasksOnly) {
    // A change time equal to the last sync counts as unchanged, so this task goes with its
    // reminder. The next one is just past it, so the local edit wins and a new reminder is
    // requested.
    TaskItem unchanged = linked("unchanged", "gone1", kLastSync);
    TaskItem changed = linked("changed", "gone2", kLastSync.adding(1));
    TaskItem unlinkedOpen("new-id", "new", false, kNow);
    auto plan = ReminderSyncLogic::merge({unchanged, changed, unlinkedOpen}, {}, {}, kLastSync, kNow, kCalendar);
    EXPECT_EQ(titles(plan.tasks), (std::vector<std::string>{"changed", "new"}));
    EXPECT_EQ(titles(plan.create), (std::vector<std::string>{"changed", "new"}));
}

TEST(ReminderSyncLogic, NewerSideWinsATie) {
    const Date taskChange = local(2025, 3, 12, 10);
    // Five seconds newer than the task's 10:00:00, so the reminder wins. Its 8:30 due value is
    // split into day, 14 March at midnight, and remindAt, 8:30.
    ReminderSnapshot newer = snapshot("r1", "Renamed", local(2025, 3, 12, 10, 0, 5));
    newer.due = local(2025, 3, 14, 8, 30);
    newer.dueHasTime = true;
    newer.isCompleted = true;
    TaskItem t = linked("Original", "r1", taskChange);
    t.deadline = local(2025, 3, 20);
    t.repeatRule = TaskRepeat::weekly;

    auto plan = ReminderSyncLogic::merge({t}, {newer}, {}, kLastSync, kNow, kCalendar);
    ASSERT_EQ(plan.tasks.size(), 1u);
    const TaskItem& applied = plan.tasks[0];
    EXPECT_EQ(applied.title, "Renamed");
    EXPECT_TRUE(applied.isDone);
    EXPECT_EQ(applied.completedAt, kNow);  // completed without a completion date
    EXPECT_EQ(applied.day, local(2025, 3, 14));
    EXPECT_EQ(applied.remindAt, local(2025, 3, 14, 8, 30));
    // The reminder's change time is taken over; kNow would make the task look newer than the
    // reminder it was copied from.
    EXPECT_EQ(applied.modifiedAt, newer.modifiedAt);
    // Deadline and repeat rule are not taken from the reminder, so they must survive its win.
    EXPECT_EQ(applied.deadline, t.deadline);
    EXPECT_EQ(applied.repeatRule, t.repeatRule);
    EXPECT_TRUE(plan.update.empty());
    EXPECT_TRUE(plan.create.empty());

    // An equal time and an unknown time both favour the task: it stays as it was and goes into
    // update, so that the reminder gets the title "Original" back.
    for (std::optional<Date> modified : {std::optional<Date>(taskChange), std::optional<Date>()}) {
        ReminderSnapshot older = snapshot("r1", "Renamed", modified);
        auto tie = ReminderSyncLogic::merge({t}, {older}, {}, kLastSync, kNow, kCalendar);
        EXPECT_EQ(tie.tasks, std::vector<TaskItem>{t});
        EXPECT_EQ(tie.update, std::vector<TaskItem>{t});
    }

    // The snapshot is newer but has the same content, so neither side is written and the task
    // keeps its 10:00 change time.
    auto same = ReminderSyncLogic::merge({t}, {snapshot("r1", "Original", kNow)}, {}, kLastSync, kNow, kCalendar);
    EXPECT_EQ(same.tasks, std::vector<TaskItem>{t});
    EXPECT_TRUE(same.update.empty());
}

TEST(ReminderSyncLogic, ImportsOpenUnlinkedRemindersAndDeletesQueuedOnes) {
    // Last changed before the previous sync, yet still imported: the age of an unlinked open
    // reminder does not matter.
    ReminderSnapshot fresh = snapshot("r-new", "From phone", local(2025, 3, 11, 8));
    fresh.due = local(2025, 3, 15);
    ReminderSnapshot completed = snapshot("r-done", "Old");
    completed.isCompleted = true;
    ReminderSnapshot queued = snapshot("r-queued", "Deleted here");
    ReminderSnapshot orphan = snapshot("r-orphan", "Task was deleted without queueing", std::nullopt);

    // A queued id leads to a deletion only if its reminder still exists, so "r-zz-gone" is
    // dropped. "r-queued" is open but must not be imported, or the deleted task would come back.
    auto plan = ReminderSyncLogic::merge({}, {fresh, completed, queued, orphan}, {"r-zz-gone", "r-queued", "r-done"},
                                         kLastSync, kNow, kCalendar);
    ASSERT_EQ(titles(plan.tasks), (std::vector<std::string>{"From phone", "Task was deleted without queueing"}));
    const TaskItem& imported = plan.tasks[0];
    // The import gets a task id of its own in canonical form; the reminder's id goes into
    // reminderID.
    EXPECT_TRUE(TaskItem::canonicalID(imported.id));
    EXPECT_EQ(imported.reminderID, "r-new");
    EXPECT_EQ(imported.createdAt, local(2025, 3, 11, 8));
    EXPECT_EQ(imported.modifiedAt, local(2025, 3, 11, 8));
    EXPECT_EQ(imported.day, local(2025, 3, 15));
    EXPECT_FALSE(imported.remindAt);
    EXPECT_EQ(plan.tasks[1].createdAt, kNow);
    EXPECT_TRUE(plan.create.empty());
    EXPECT_EQ(plan.deleteIDs, (std::vector<std::string>{"r-done", "r-queued"}));
}

TEST(ReminderSyncLogic, DuplicateIdsCountOnce) {
    TaskItem t = linked("Task", "dup", kNow);
    ReminderSnapshot first = snapshot("dup", "Task", kNow.adding(-60));
    // Newer than the task and differently titled, so it would rename the task if it were looked
    // at.
    ReminderSnapshot second = snapshot("dup", "Other title", kNow.adding(60));
    auto plan = ReminderSyncLogic::merge({t}, {first, second}, {}, kLastSync, kNow, kCalendar);
    EXPECT_EQ(plan.tasks, std::vector<TaskItem>{t});  // the first agrees; the second is ignored
    EXPECT_TRUE(plan.update.empty());

    ReminderSnapshot unlinkedA = snapshot("twin", "First twin");
    ReminderSnapshot unlinkedB = snapshot("twin", "Second twin");
    // Two imports here would leave two tasks tied to one reminder.
    auto imports = ReminderSyncLogic::merge({}, {unlinkedA, unlinkedB}, {}, kLastSync, kNow, kCalendar);
    EXPECT_EQ(titles(imports.tasks), (std::vector<std::string>{"First twin"}));
}

}  // namespace
}  // namespace brimlet
