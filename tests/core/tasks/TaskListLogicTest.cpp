/*
 * Exercises the rules for changing a list of tasks: adding, finding, completing, scheduling,
 * reordering, removing and migrating. The functions under test take the vector itself and, where
 * time matters, the current moment and a calendar, so the tests pass a fixed Wednesday morning in
 * London and need no clock or files. Small helpers build dates, predictable ids and tasks, and the
 * tests check both the returned value and the list left behind, including the calls that must
 * leave it alone.
 */
#include "core/tasks/TaskListLogic.h"

#include <gtest/gtest.h>

#include "core/tasks/TaskPlanner.h"

namespace brimlet {
namespace {

// Has to stay above kNow: objects in one file are initialised in order, and kNow is computed
// through this calendar.
const Calendar kCalendar("Europe/London", "en_GB");

// Throws through value() when the calendar gives no date for the parts, so a wrong test date is
// noticed at once.
Date local(int y, int mo, int d, int h = 0, int mi = 0) {
    return kCalendar.date(y, mo, d, h, mi).value();
}

const Date kNow = local(2025, 3, 12, 10);  // Wednesday

// Writes n as eight hex digits in front of a fixed tail, so 99 gives an id starting with 00000063.
// The text has 36 characters, and the buffer's 37th holds the closing zero.
std::string idFor(int n) {
    char buffer[37];
    std::snprintf(buffer, sizeof buffer, "%08X-0000-4000-8000-000000000000", n);
    return buffer;
}

// Goes through the constructor, which sets modifiedAt; such a task therefore counts as current,
// and the migration test has to reset the member to get a legacy one.
TaskItem task(int n, std::string title, bool done = false) {
    return TaskItem(idFor(n), std::move(title), done, local(2025, 3, 1));
}

std::vector<std::string> titles(const std::vector<TaskItem>& tasks) {
    std::vector<std::string> out;
    for (const auto& t : tasks) out.push_back(t.title);
    return out;
}

// Markers come off one at a time until none is left in front: "[x] [ ] + Done" loses the two boxes
// and then the plus. A marker counts only with text after it. So "- [ ] " is first trimmed, loses
// the dash, and keeps "[ ]", since taking that too would leave no title. Asterisks further inside
// are not touched.
TEST(TaskListLogic, NormalizedTitleStripsMarkersInPasses) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"  - [ ] Buy milk ", "Buy milk"},
        {"- [X] * Call back", "Call back"},
        {"\u2022 \u2022 Plan", "Plan"},
        {"[x] [ ] + Done", "Done"},
        {"-", "-"},
        {"[ ]", "[ ]"},
        {"- [ ] ", "[ ]"},
        {" \n\t ", ""},
        {"* Keep *this* Case", "Keep *this* Case"},
        {"-  \tspaced", "spaced"},
        {"+ caf\u00E9 \u2615", "caf\u00E9 \u2615"},
    };
    for (const Case& c : cases) EXPECT_EQ(TaskListLogic::normalizedTitle(c.in), c.out) << c.in;
}

TEST(TaskListLogic, AddCleansTheTitleAndPlansTheStartOfTheDay) {
    std::vector<TaskItem> tasks;
    // A title of spaces is empty once cleaned: nothing is returned and nothing is added.
    EXPECT_FALSE(
        TaskListLogic::add("   ", std::nullopt, std::nullopt, std::nullopt, std::nullopt, tasks, kNow, kCalendar));
    EXPECT_TRUE(tasks.empty());

    Date reminder = local(2025, 3, 13, 15, 30);
    // The same moment, 15:30 on 13 March, is passed as day and as reminder. The day is cut back to
    // midnight, while the reminder keeps its clock time.
    auto added = TaskListLogic::add("  - [ ] Buy milk ", reminder, reminder, std::nullopt, TaskRepeat::daily, tasks,
                                    kNow, kCalendar);
    ASSERT_TRUE(added);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0], *added);
    EXPECT_EQ(added->title, "Buy milk");
    EXPECT_EQ(added->day, local(2025, 3, 13));
    EXPECT_EQ(added->remindAt, reminder);
    EXPECT_EQ(added->createdAt, kNow);
    EXPECT_EQ(added->modifiedAt, kNow);
    EXPECT_TRUE(TaskItem::canonicalID(added->id));

    // The list marker is dropped, and the words about time leave the title and become the
    // reminder. "tomorrow" is counted from kNow, 12 March, which gives 17:00 on the 13th.
    auto parsed = TaskListLogic::addParsing("- [ ] call Mira tomorrow at 5pm", tasks, kNow, kCalendar);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->title, "call Mira");
    EXPECT_EQ(parsed->remindAt, local(2025, 3, 13, 17));
    EXPECT_EQ(tasks.size(), 2u);
}

TEST(TaskListLogic, FindByIdPrefixAndTitle) {
    // The first two ids share the prefix AB12 and differ after it, and the last two titles differ
    // just in case; these are the two ways a query can match more than one task.
    std::vector<TaskItem> tasks = {
        TaskItem("AB12CD34-0000-4000-8000-000000000001", "Buy milk", false, kNow),
        TaskItem("AB12EF56-0000-4000-8000-000000000002", "Pay rent", false, kNow),
        TaskItem("99999999-0000-4000-8000-000000000003", "abc", false, kNow),
        TaskItem("88888888-0000-4000-8000-000000000004", "Twice", false, kNow),
        TaskItem("77777777-0000-4000-8000-000000000005", "twice", false, kNow),
    };
    EXPECT_EQ(TaskListLogic::find(" ab12cd34 ", tasks)->title, "Buy milk");
    EXPECT_EQ(TaskListLogic::find("ab12cd34-0000-4000-8000-000000000001", tasks)->title, "Buy milk");
    EXPECT_EQ(TaskListLogic::find("PAY RENT", tasks)->title, "Pay rent");
    EXPECT_EQ(TaskListLogic::find("ABC", tasks)->title, "abc");  // 3 characters: never an id prefix

    // With four characters the query is long enough for an id prefix and fits two tasks, so the
    // error carries the number of matches instead of picking one. "ab1" begins the same two ids
    // but is too short, and as no title equals it the answer is not found.
    auto ambiguous = TaskListLogic::find("ab12", tasks);
    ASSERT_FALSE(ambiguous);
    EXPECT_EQ(ambiguous.error(), TaskLookupError::ambiguous("ab12", 2));
    EXPECT_TRUE(ambiguous.error().description().ends_with("tasks; use a longer id."));
    EXPECT_EQ(TaskListLogic::find("twice", tasks).error(), TaskLookupError::ambiguous("twice", 2));
    // A blank query matches nothing, and the error keeps it untrimmed.
    EXPECT_EQ(TaskListLogic::find("  ", tasks).error(), TaskLookupError::notFound("  "));
    EXPECT_EQ(TaskListLogic::find("ab1", tasks).error(), TaskLookupError::notFound("ab1"));
    EXPECT_EQ(TaskListLogic::find("12345678-0000-4000-8000-000000000000", tasks).error(),
              TaskLookupError::notFound("12345678-0000-4000-8000-000000000000"));
}

TEST(TaskListLogic, CompletingARepeatingTaskInsertsTheNextOccurrence) {
    TaskItem daily = task(1, "Stretch");
    daily.day = local(2025, 3, 12);
    daily.repeatRule = TaskRepeat::daily;
    std::vector<TaskItem> tasks = {daily, task(2, "Other")};

    // Completing the task returns the next occurrence and puts it right behind the finished one,
    // at index 1, ahead of "Other". The new task is open and planned one day on, from 12 to 13
    // March.
    auto next = TaskListLogic::toggle(daily.id, tasks, kNow, kCalendar);
    ASSERT_TRUE(next);
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[1], *next);
    EXPECT_EQ(titles(tasks), (std::vector<std::string>{"Stretch", "Stretch", "Other"}));
    EXPECT_TRUE(tasks[0].isDone);
    EXPECT_EQ(tasks[0].completedAt, kNow);
    EXPECT_EQ(tasks[0].modifiedAt, kNow);
    EXPECT_FALSE(next->isDone);
    EXPECT_EQ(next->day, local(2025, 3, 13));

    Date later = kNow.adding(60);
    // Marking a finished task done again moves completedAt to the later time but makes no second
    // follow-up, or repeated calls would fill the list with copies.
    EXPECT_FALSE(TaskListLogic::setDone(true, daily.id, tasks, later, kCalendar));
    EXPECT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0].completedAt, later);

    // Reopening clears completedAt and leaves the follow-up in place, so the list still has three
    // tasks. An unknown id, below, returns nothing as well.
    EXPECT_FALSE(TaskListLogic::toggle(daily.id, tasks, later, kCalendar));  // reopening
    EXPECT_FALSE(tasks[0].isDone);
    EXPECT_FALSE(tasks[0].completedAt);
    EXPECT_EQ(tasks.size(), 3u);
    EXPECT_FALSE(TaskListLogic::toggle(idFor(99), tasks, later, kCalendar));
}

TEST(TaskListLogic, ScheduleSnoozeAndUpdate) {
    TaskItem reminded = task(1, "Call");
    reminded.remindAt = local(2025, 3, 12, 14, 45);
    reminded.day = local(2025, 3, 12);
    TaskItem plain = task(2, "Plain");
    std::vector<TaskItem> tasks = {reminded, plain};

    // The 08:00 of the target serves just to pick the day. The reminder moves to 20 March and
    // keeps its own 14:45.
    TaskListLogic::schedule(reminded.id, local(2025, 3, 20, 8), tasks, kNow, kCalendar);
    EXPECT_EQ(tasks[0].day, local(2025, 3, 20));
    EXPECT_EQ(tasks[0].remindAt, local(2025, 3, 20, 14, 45));
    EXPECT_EQ(tasks[0].modifiedAt, kNow);
    // Planning for no day takes the reminder away too, so a task without a day does not go on to
    // alert.
    TaskListLogic::schedule(reminded.id, std::nullopt, tasks, kNow, kCalendar);
    EXPECT_FALSE(tasks[0].day);
    EXPECT_FALSE(tasks[0].remindAt);

    // Snoozing to the next day plans that day and sets no reminder, even though 09:00 was passed.
    // Snoozing to 18:00 on the current day, further down, does set one at that time.
    TaskListLogic::snooze(plain.id, local(2025, 3, 13, 9), tasks, kNow, kCalendar);
    EXPECT_EQ(tasks[1].day, local(2025, 3, 13));
    EXPECT_FALSE(tasks[1].remindAt);
    TaskListLogic::snooze(plain.id, local(2025, 3, 12, 18), tasks, kNow, kCalendar);
    EXPECT_EQ(tasks[1].day, local(2025, 3, 12));
    EXPECT_EQ(tasks[1].remindAt, local(2025, 3, 12, 18));

    Date before = *tasks[1].modifiedAt;
    // The edit assigns the title the task already has. Nothing differs afterwards, so modifiedAt
    // must stay; otherwise an edit without effect would look like the latest change.
    TaskListLogic::update(plain.id, tasks, kNow.adding(5), [](TaskItem& t) { t.title = "Plain"; });
    EXPECT_EQ(tasks[1].modifiedAt, before);
    // The stamp is put on after the edit has run, so the distant past written by the callback is
    // replaced by the time passed to update.
    TaskListLogic::update(plain.id, tasks, kNow.adding(5), [](TaskItem& t) {
        t.title = "Renamed";
        t.modifiedAt = Date::distantPast();
    });
    EXPECT_EQ(tasks[1].title, "Renamed");
    EXPECT_EQ(tasks[1].modifiedAt, kNow.adding(5));
}

TEST(TaskListLogic, ScheduleKeepsTheClockTimeAcrossAClockChange) {
    const Calendar berlin("Europe/Berlin", "en_GB");
    TaskItem t(idFor(1), "Call", false, kNow);
    // 02:30 is still a valid time on the 29th. On the 30th Berlin's clocks go from 02:00 straight
    // to 03:00, so keeping the clock time gives 03:00, the first moment after the gap, and not
    // 03:30.
    t.remindAt = berlin.date(2025, 3, 29, 2, 30).value();
    std::vector<TaskItem> tasks = {t};
    // 02:30 does not exist on 30 March in Berlin: the next existing time.
    TaskListLogic::schedule(t.id, berlin.date(2025, 3, 30, 12).value(), tasks, kNow, berlin);
    EXPECT_EQ(tasks[0].remindAt, berlin.date(2025, 3, 30, 3, 0).value());
    EXPECT_EQ(tasks[0].day, berlin.date(2025, 3, 30).value());
}

TEST(TaskListLogic, ReorderTradesPlacesAmongTheGivenTasksOnly) {
    std::vector<TaskItem> tasks = {task(1, "a"), task(2, "done", true), task(3, "b"), task(4, "c")};
    const std::vector<TaskItem> original = tasks;
    // The named tasks stand at positions 0, 2 and 3, and those places are filled in the order
    // given: c, a, b. The finished task is not named and stays at position 1.
    TaskListLogic::reorder(tasks, {idFor(4), idFor(1), idFor(3)});
    EXPECT_EQ(titles(tasks), (std::vector<std::string>{"c", "done", "a", "b"}));

    tasks = original;
    // An unknown id makes the whole call do nothing, and so does a repeated one below. Going ahead
    // with a repeated id could put one task in two places and lose another.
    TaskListLogic::reorder(tasks, {idFor(3), idFor(99)});
    EXPECT_EQ(tasks, original);
    TaskListLogic::reorder(tasks, {idFor(3), idFor(3)});
    EXPECT_EQ(tasks, original);
}

TEST(TaskListLogic, RemoveClearDueAndDisplayOrder) {
    // Two tasks share the id 1 on purpose, to show that remove takes out both.
    std::vector<TaskItem> tasks = {task(1, "a"),
                                   task(2, "old done", true),
                                   task(1, "a again"),
                                   task(3, "recent done", true),
                                   task(4, "no date done", true),
                                   task(5, "b")};
    tasks[1].completedAt = local(2025, 3, 1);
    tasks[3].completedAt = local(2025, 3, 11);
    // Open tasks come first, in list order; finished ones follow, latest completion first, and one
    // without a completion date goes last. The result is a separate list: the order seen after
    // remove below is still the original one.
    EXPECT_EQ(titles(TaskListLogic::displayOrder(tasks)),
              (std::vector<std::string>{"a", "a again", "b", "recent done", "old done", "no date done"}));

    TaskListLogic::remove(idFor(1), tasks);
    EXPECT_EQ(titles(tasks), (std::vector<std::string>{"old done", "recent done", "no date done", "b"}));
    TaskListLogic::clearCompleted(tasks);
    EXPECT_EQ(titles(tasks), (std::vector<std::string>{"b"}));

    // The window leaves out its start and includes its end: a reminder exactly at since is skipped
    // and one exactly at now is due. When one check's now is the next one's since, a reminder on
    // the border is thus reported once. Finished tasks are skipped even when their time fits.
    Date since = local(2025, 3, 12, 9);
    std::vector<TaskItem> reminders = {task(1, "at since"), task(2, "at now"), task(3, "done", true), task(4, "later")};
    reminders[0].remindAt = since;
    reminders[1].remindAt = kNow;
    reminders[2].remindAt = kNow;
    reminders[3].remindAt = kNow.adding(1);
    EXPECT_EQ(titles(TaskListLogic::dueReminders(reminders, kNow, since)), (std::vector<std::string>{"at now"}));
}

TEST(TaskListLogic, MigrateLegacyPlansOpenUndatedTasksForToday) {
    TaskItem legacy = task(1, "legacy");
    // The missing modifiedAt is what marks a record of the earlier layout.
    legacy.modifiedAt.reset();
    TaskItem legacyDone = legacy;
    legacyDone.isDone = true;
    TaskItem legacyWithDeadline = legacy;
    legacyWithDeadline.deadline = local(2025, 4, 1);
    std::vector<TaskItem> tasks = {legacy, legacyDone, legacyWithDeadline, task(2, "current")};
    EXPECT_TRUE(TaskListLogic::hasLegacy(tasks));
    // Open legacy tasks are planned for the start of kNow's day and stamped, and the stamp keeps a
    // second run from moving them again. A deadline does not count as a plan, so that task gets a
    // day too. The current task has no day either, but it has modifiedAt, so being undated is
    // taken as the user's choice.
    EXPECT_TRUE(TaskListLogic::migrateLegacy(tasks, kNow, kCalendar));
    EXPECT_FALSE(TaskListLogic::hasLegacy(tasks)) << "nothing is left to migrate";
    EXPECT_EQ(tasks[0].day, local(2025, 3, 12));
    EXPECT_EQ(tasks[0].modifiedAt, kNow);
    EXPECT_FALSE(tasks[1].day);
    EXPECT_EQ(tasks[2].day, local(2025, 3, 12));
    EXPECT_FALSE(tasks[3].day);

    // A finished legacy task does not call for migration by itself, though it still lacks
    // modifiedAt; the call returns false and the list stays as it was.
    std::vector<TaskItem> current = {task(2, "current"), legacyDone};
    const auto before = current;
    EXPECT_FALSE(TaskListLogic::hasLegacy(current));
    EXPECT_FALSE(TaskListLogic::migrateLegacy(current, kNow, kCalendar));
    EXPECT_EQ(current, before);
}

}  // namespace
}  // namespace brimlet
