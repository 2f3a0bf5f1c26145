/*
 * Checks how dated tasks are placed in a today list, an inbox and day columns, and how repeating
 * tasks get their next date. Tasks are built in memory from a title, given dates through local,
 * and compared by title or by the text from show, so a failed expectation reads as words. The
 * calendar, and the current time where it matters, are passed in, which keeps these results
 * independent of the machine's clock and zone. The fixed now is 10:00 in London, some two weeks
 * before the spring clock change.
 */
#include "core/tasks/TaskPlanner.h"

#include <gtest/gtest.h>

#include "core/text/DateFormat.h"

namespace brimlet {
namespace {

const Calendar kCalendar("Europe/London", "en_GB");

// A date the calendar can't make throws from value() here. For kNow that would happen during
// static initialization, before a test could report it.
Date local(int y, int mo, int d, int h = 0, int mi = 0) {
    return kCalendar.date(y, mo, d, h, mi).value();
}
std::string show(std::optional<Date> date) {
    return date ? DateFormat::fromPattern("EEE d MMM yyyy HH:mm", kCalendar).format(*date) : "-";
}

// Has to stay below kCalendar: namespace-scope objects in one file are constructed in order of
// definition.
const Date kNow = local(2025, 3, 13, 10);  // Thursday

// The id is built from the title once, so a copy that gets a new title keeps the old id.
TaskItem task(std::string title) {
    return TaskItem(title + "-id", title, false, local(2025, 3, 1));
}

std::vector<std::string> titles(const std::vector<TaskItem>& tasks) {
    std::vector<std::string> out;
    for (const auto& t : tasks) out.push_back(t.title);
    return out;
}

TEST(TaskPlanner, TodayInboxColumnsAndOverdue) {
    TaskItem yesterday = task("yesterday");
    yesterday.day = local(2025, 3, 12);
    TaskItem yesterdayDone = yesterday;
    yesterdayDone.title = "yesterday done";
    yesterdayDone.isDone = true;
    yesterdayDone.completedAt = local(2025, 3, 12, 21);
    TaskItem remindedToday = task("reminded today");
    remindedToday.remindAt = local(2025, 3, 13, 9);
    TaskItem inboxDue = task("inbox due");
    inboxDue.deadline = local(2025, 3, 13, 17);
    // Planned for the 18th but due at noon on the 12th: the passed deadline brings it into today's
    // list, while its column stays the 18th.
    TaskItem tuesdayLate = task("tuesday late");
    tuesdayLate.day = local(2025, 3, 18);
    tuesdayLate.deadline = local(2025, 3, 12, 12);
    TaskItem inbox = task("inbox");
    TaskItem doneToday = task("done today");
    doneToday.isDone = true;
    doneToday.day = local(2025, 3, 13);
    doneToday.completedAt = local(2025, 3, 13, 8);
    TaskItem doneNoDate = task("done no date");
    doneNoDate.isDone = true;
    // Due at the first instant of tomorrow: tomorrow's, not today's.
    TaskItem dueAtMidnight = task("due at midnight");
    dueAtMidnight.deadline = local(2025, 3, 14);

    std::vector<TaskItem> tasks = {yesterday, yesterdayDone, remindedToday, inboxDue,     tuesdayLate,
                                   inbox,     doneToday,     doneNoDate,    dueAtMidnight};
    // "yesterday" is carried over because it is still open, and "yesterday done" is not. Finished
    // work comes last.
    EXPECT_EQ(titles(TaskPlanner::today(tasks, kNow, kCalendar)),
              (std::vector<std::string>{"reminded today", "yesterday", "inbox due", "tuesday late", "done today"}));
    // No day and no reminder puts a task here, whatever its deadline. "done no date" also passes
    // isInInbox below, but this list leaves it out because it is done.
    EXPECT_EQ(titles(TaskPlanner::inbox(tasks, kCalendar)),
              (std::vector<std::string>{"inbox due", "inbox", "due at midnight"}));
    // The 15:00 shows that a time within the day selects the whole day. Today's column also takes
    // open tasks planned earlier, but a deadline places nothing in a column, so "inbox due" and
    // "tuesday late" are missing.
    EXPECT_EQ(titles(TaskPlanner::tasksOn(local(2025, 3, 13, 15), tasks, kNow, kCalendar)),
              (std::vector<std::string>{"reminded today", "yesterday", "done today"}));
    // An open task from a past day shows in its own column as well as in today's.
    EXPECT_EQ(titles(TaskPlanner::tasksOn(local(2025, 3, 12), tasks, kNow, kCalendar)),
              (std::vector<std::string>{"yesterday", "yesterday done"}));
    EXPECT_EQ(titles(TaskPlanner::tasksOn(local(2025, 3, 18), tasks, kNow, kCalendar)),
              (std::vector<std::string>{"tuesday late"}));

    EXPECT_TRUE(TaskPlanner::isOverdue(yesterday, kNow, kCalendar));
    EXPECT_FALSE(TaskPlanner::isOverdue(yesterdayDone, kNow, kCalendar));
    // Its 09:00 reminder has passed, but a task planned for today is not overdue for that.
    EXPECT_FALSE(TaskPlanner::isOverdue(remindedToday, kNow, kCalendar));
    // The deadline's own instant is still in time; a millisecond later is overdue.
    EXPECT_FALSE(TaskPlanner::isOverdue(inboxDue, local(2025, 3, 13, 17), kCalendar));
    EXPECT_TRUE(TaskPlanner::isOverdue(inboxDue, local(2025, 3, 13, 17).adding(0.001), kCalendar));
    EXPECT_TRUE(TaskPlanner::isOverdue(tuesdayLate, kNow, kCalendar));
    EXPECT_TRUE(TaskPlanner::isInInbox(doneNoDate, kCalendar));
    EXPECT_FALSE(TaskPlanner::isInInbox(remindedToday, kCalendar));
    // With no day set, the reminder's 09:00 is cut back to the midnight that starts its day.
    EXPECT_EQ(TaskPlanner::plannedDay(remindedToday, kCalendar), local(2025, 3, 13));
}

TEST(TaskPlanner, SortByTimeIsStable) {
    TaskItem a = task("15:00"), b = task("none"), c = task("09:00"), d = task("09:00 second");
    a.remindAt = local(2025, 3, 13, 15);
    c.remindAt = local(2025, 3, 13, 9);
    d.remindAt = local(2025, 3, 13, 9);
    // The two 09:00 tasks keep their input order, and the task without a time goes last although
    // it came second.
    EXPECT_EQ(titles(TaskPlanner::sortByTime({a, b, c, d}, kCalendar)),
              (std::vector<std::string>{"09:00", "09:00 second", "15:00", "none"}));
}

TEST(TaskPlanner, DaysAcrossAClockChange) {
    const Calendar berlin("Europe/Berlin", "en_GB");
    auto days = TaskPlanner::days(berlin.date(2025, 3, 26, 15).value(), 7, berlin);  // Wednesday afternoon
    // Must stop the test on a wrong size, since the lines below index into the vector.
    ASSERT_EQ(days.size(), 7u);
    EXPECT_EQ(days.front(), berlin.date(2025, 3, 26).value());
    EXPECT_EQ(days[4], berlin.date(2025, 3, 30).value());
    EXPECT_EQ(days.back(), berlin.date(2025, 4, 1).value());  // Tuesday
    // Berlin's clocks go forward on 30 March, so that day has 23 hours. Steps of 86,400 seconds
    // would put the next entry at 01:00 on the 31st instead of midnight.
    EXPECT_EQ(days[5].secondsSince(days[4]), 23 * 3600);
    EXPECT_TRUE(TaskPlanner::days(kNow, 0, kCalendar).empty());
    EXPECT_TRUE(TaskPlanner::days(kNow, -3, kCalendar).empty());
}

// The expected texts include the weekday, which shows that Friday and Saturday both lead to
// Monday. A monthly step clamps to the month's end and then forgets the original day: 31 January
// gives 28 February, and 28 February gives 28 March.
TEST(TaskRepeatDates, NextDatesAcrossMonthEndsLeapYearsAndClockChanges) {
    const Calendar berlin("Europe/Berlin", "en_GB");
    struct Case {
        TaskRepeat rule;
        Date from;
        const char* expected;
    };
    const Case cases[] = {
        {TaskRepeat::weekdays, local(2025, 3, 14, 18), "Mon 17 Mar 2025 18:00"},
        {TaskRepeat::weekdays, local(2025, 3, 15, 18), "Mon 17 Mar 2025 18:00"},
        {TaskRepeat::weekdays, local(2025, 3, 13, 18), "Fri 14 Mar 2025 18:00"},
        {TaskRepeat::daily, local(2025, 3, 29, 23, 30), "Sun 30 Mar 2025 23:30"},
        {TaskRepeat::weekly, local(2025, 3, 13, 8), "Thu 20 Mar 2025 08:00"},
        {TaskRepeat::monthly, local(2025, 1, 31, 9), "Fri 28 Feb 2025 09:00"},
        {TaskRepeat::monthly, local(2025, 2, 28, 9), "Fri 28 Mar 2025 09:00"},
        {TaskRepeat::monthly, local(2024, 1, 31, 9), "Thu 29 Feb 2024 09:00"},
        {TaskRepeat::yearly, local(2024, 2, 29, 9), "Fri 28 Feb 2025 09:00"},
        {TaskRepeat::yearly, local(2025, 12, 31, 9), "Thu 31 Dec 2026 09:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(show(nextDate(c.rule, c.from, kCalendar)), c.expected) << show(c.from);
    Date evening = berlin.date(2025, 3, 29, 23, 30).value();
    EXPECT_EQ(nextDate(TaskRepeat::daily, evening, berlin), berlin.date(2025, 3, 30, 23, 30).value());
    // The wall time stays 23:30 while 23 hours pass, so a daily repeat is a calendar step and not
    // a fixed number of seconds.
    EXPECT_EQ(nextDate(TaskRepeat::daily, evening, berlin).secondsSince(evening), 23 * 3600);
}

TEST(TaskPlanner, NextOccurrenceKeepsOffsetsAndSkipsToAfterToday) {
    TaskItem daily = task("daily");
    daily.day = local(2025, 3, 13);
    daily.remindAt = local(2025, 3, 13, 9);
    daily.deadline = local(2025, 3, 14, 17);
    daily.repeatRule = TaskRepeat::daily;
    daily.reminderID = "linked";
    daily.completedAt = kNow;
    daily.isDone = true;
    // The day moves from the 13th to the 14th, and the reminder and deadline move by the same one
    // day. The copy keeps title and rule but gets a new id, loses its completion and reminder
    // link, and counts as created now.
    TaskItem next = TaskPlanner::nextOccurrence(daily, TaskRepeat::daily, kNow, kCalendar);
    EXPECT_EQ(show(next.day), "Fri 14 Mar 2025 00:00");
    EXPECT_EQ(show(next.remindAt), "Fri 14 Mar 2025 09:00");
    EXPECT_EQ(show(next.deadline), "Sat 15 Mar 2025 17:00");
    EXPECT_NE(next.id, daily.id);
    EXPECT_TRUE(TaskItem::canonicalID(next.id));
    EXPECT_FALSE(next.reminderID);
    EXPECT_FALSE(next.completedAt);
    EXPECT_FALSE(next.isDone);
    EXPECT_EQ(next.createdAt, kNow);
    EXPECT_EQ(next.modifiedAt, kNow);
    EXPECT_EQ(next.repeatRule, TaskRepeat::daily);
    EXPECT_EQ(next.title, "daily");

    TaskItem weekly = task("weekly");
    // Weekly steps give 24 February, 3 March, 10 March and 17 March; the last is the first one
    // after today.
    weekly.day = local(2025, 2, 17);  // a Monday three weeks and more ago
    EXPECT_EQ(show(TaskPlanner::nextOccurrence(weekly, TaskRepeat::weekly, kNow, kCalendar).day),
              "Mon 17 Mar 2025 00:00");

    // A step that lands exactly on today goes on to the next one.
    TaskItem lastWeek = task("last week");
    lastWeek.day = local(2025, 3, 6);
    EXPECT_EQ(show(TaskPlanner::nextOccurrence(lastWeek, TaskRepeat::weekly, kNow, kCalendar).day),
              "Thu 20 Mar 2025 00:00");

    TaskItem undated = task("undated");
    // With no date to start from, the series counts from today, and no reminder is made up.
    TaskItem fromUndated = TaskPlanner::nextOccurrence(undated, TaskRepeat::daily, kNow, kCalendar);
    EXPECT_EQ(show(fromUndated.day), "Fri 14 Mar 2025 00:00");
    EXPECT_FALSE(fromUndated.remindAt);

    TaskItem monthly = task("monthly");
    // Steps build on each other: 31 January, 28 February, 28 March. Adding two months at once to
    // 31 January would give 31 March.
    monthly.day = local(2025, 1, 31);
    EXPECT_EQ(show(TaskPlanner::nextOccurrence(monthly, TaskRepeat::monthly, kNow, kCalendar).day),
              "Fri 28 Mar 2025 00:00");

    // A reminder before the day moves with it, the same days earlier.
    TaskItem early = task("early");
    early.day = local(2025, 3, 13);
    early.remindAt = local(2025, 3, 12, 20);
    EXPECT_EQ(show(TaskPlanner::nextOccurrence(early, TaskRepeat::weekly, kNow, kCalendar).remindAt),
              "Wed 19 Mar 2025 20:00");

    // Very old series stop after 5,000 steps.
    TaskItem ancient = task("ancient");
    ancient.day = local(1900, 1, 1);
    Date reached = *TaskPlanner::nextOccurrence(ancient, TaskRepeat::daily, kNow, kCalendar).day;
    // The limit wins over the rule that the result lies after today: 5,001 days on from 1900 is
    // still 1913.
    EXPECT_EQ(kCalendar.daysBetween(local(1900, 1, 1), reached), 5001);
}

}  // namespace
}  // namespace brimlet
