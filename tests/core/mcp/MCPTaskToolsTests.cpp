/*
 * Calls the task tools directly on a server in this process and checks the reply text together
 * with what reached the store. Clock, calendar and process time zone are pinned to one Berlin
 * morning, so words such as tomorrow and bare dates have exact results. Stored moments appear in
 * replies as UTC, two hours behind the Berlin times used in the arguments. Tests usually add tasks
 * first, take the short id from the reply or the last stored task, and pass it on to later calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <time.h>

#include "MCPTestSupport.h"
#include "core/mcp/MCPServer.h"
#include "core/storage/BrimletDateCoding.h"
#include "core/tasks/TaskItem.h"

namespace brimlet::test {
namespace {

using Outcome = MCPServer::ToolOutcome;

// Wednesday 29 April 2026, 10:00 in Berlin (UTC+2), in this process and in the calendar.
class MCPTaskTools : public ::testing::Test {
protected:
    // The members are already built when this body runs, which is why calendar and now name their
    // zone themselves. tzset makes the C library take up the new TZ.
    MCPTaskTools() {
        zone.emplace("TZ", "Europe/Berlin");
        tzset();
    }
    // The variable has to be put back before tzset reads it. That is why zone is an optional: a
    // plain member would be destroyed only after this body, and the C library would keep Berlin
    // for later tests.
    ~MCPTaskTools() override {
        zone.reset();
        tzset();
    }

    Outcome call(std::string_view name, JSONValue arguments = JSONValue::object({})) {
        return server.callTool(name, arguments);
    }
    std::vector<TaskItem> tasks() const { return store.loadTasks(); }
    Date berlin(int y, int m, int d, int h = 0, int min = 0) const { return *calendar.date(y, m, d, h, min); }
    // For tests that keep a single task. The empty item returned on failure avoids calling front
    // on an empty list.
    TaskItem only() const {
        auto list = tasks();
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? TaskItem() : list.front();
    }
    // The prefix is 11 characters long and the id takes the next 8. This fits only the reply of a
    // successful add_task.
    std::string idOf(const Outcome& added) const {
        // "Added task 1a2b3c4d: ..." names the short id.
        return added.text.substr(11, 8);
    }

    std::optional<ScopedEnv> zone;
    TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    Calendar calendar{"Europe/Berlin", "en_US"};
    Date now = *Calendar("Europe/Berlin", "en_US").date(2026, 4, 29, 10, 0);
    // Declared last because it is built from store and calendar. The task tools need no running
    // app, so commands go nowhere and no acknowledgement is ever reported.
    MCPServer server{store, [](const BrimletCommand&) {}, [](const std::string&) { return false; },
                     [this] { return now; }, calendar};
};

TEST_F(MCPTaskTools, ListingAnEmptyOrMissingFile) {
    EXPECT_EQ(call("list_tasks"), Outcome::success("No open tasks."));
    // The text yes counts as true, which changes the wording from no open tasks to no tasks.
    // Listing must not create the file either.
    EXPECT_EQ(call("list_tasks", JSONValue::object({{"include_completed", "yes"}})), Outcome::success("No tasks."));
    EXPECT_FALSE(std::filesystem::exists(dir / "tasks.json"));
}

TEST_F(MCPTaskTools, ListShowsOpenTasksAsObjectsAndDoneOnesOnRequest) {
    // A deadline given as a bare date means 23:59 that day in Berlin, 21:59 UTC. For 28 April that
    // has passed by the 29th at 10:00, so the task is overdue although its day is still ahead.
    call("add_task", JSONValue::object({{"title", "plan"}, {"day", "2026-04-30"}, {"deadline", "2026-04-28"}}));
    call("add_task", JSONValue::object({{"title", "tidy"}}));
    call("update_task", JSONValue::object({{"id", "tidy"}, {"done", true}}));
    auto listed = call("list_tasks");
    ASSERT_FALSE(listed.isError);
    auto json = JSONValue::parse(listed.text);
    ASSERT_TRUE(json && json->asArray());
    ASSERT_EQ(json->asArray()->size(), 1u);
    const JSONValue& plan = json->asArray()->front();
    std::string id = *plan["id"]->asString();
    std::string storedID = tasks()[0].id;
    // Replies show ids in lower case whatever case the store uses, so the stored id is lowered
    // before comparing.
    std::transform(storedID.begin(), storedID.end(), storedID.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(id, storedID);
    EXPECT_EQ(*plan["short_id"], JSONValue(id.substr(0, 8)));
    EXPECT_EQ(id.find_first_of("ABCDEF"), std::string::npos);
    EXPECT_EQ(*plan["day"], JSONValue("2026-04-30"));
    EXPECT_EQ(*plan["deadline"], JSONValue("2026-04-28T21:59:00.000Z"));
    EXPECT_EQ(*plan["overdue"], JSONValue(true));
    EXPECT_EQ(*plan["created_at"], JSONValue("2026-04-29T08:00:00.000Z"));
    EXPECT_EQ(*plan["done"], JSONValue(false));
    // Keys that do not apply are left out rather than set to null or false; looking one up gives a
    // null pointer.
    for (const char* absent : {"inbox", "remind_at", "repeat", "completed_at"})
        EXPECT_EQ(plan[absent], nullptr) << absent;
    EXPECT_NE(listed.text.find("\n  {\n"), std::string::npos);  // pretty-printed

    auto all = JSONValue::parse(call("list_tasks", JSONValue::object({{"include_completed", true}})).text);
    ASSERT_TRUE(all && all->asArray() && all->asArray()->size() == 2u);
    // Open tasks come first, so the finished one is at index 1.
    const JSONValue& tidy = (*all->asArray())[1];
    EXPECT_EQ(*tidy["inbox"], JSONValue(true));
    EXPECT_EQ(*tidy["completed_at"], JSONValue("2026-04-29T08:00:00.000Z"));
    EXPECT_EQ(*tidy["done"], JSONValue(true));
    // The Inbox holds open tasks only.
    EXPECT_EQ(call("list_tasks", JSONValue::object({{"view", "inbox"}, {"include_completed", true}})).text,
              "No tasks.");
}

TEST_F(MCPTaskTools, ViewsSelectTheirTasksAndUnknownViewsFail) {
    call("add_task", JSONValue::object({{"title", "today"}, {"day", "today"}}));
    call("add_task", JSONValue::object({{"title", "inbox"}}));
    call("add_task", JSONValue::object({{"title", "saturday"}, {"day", "2026-05-02"}}));
    call("add_task", JSONValue::object({{"title", "far"}, {"day", "2026-06-01"}}));
    // A reply that is not a JSON list, such as the no tasks sentence, gives an empty vector here.
    auto titles = [&](std::string_view view) {
        std::vector<std::string> out;
        auto json = JSONValue::parse(call("list_tasks", JSONValue::object({{"view", view}})).text);
        if (json && json->asArray())
            for (const auto& t : *json->asArray()) out.push_back(*t["title"]->asString());
        return out;
    };
    EXPECT_EQ(titles("TODAY"), (std::vector<std::string>{"today"}));
    EXPECT_EQ(titles("inbox"), (std::vector<std::string>{"inbox"}));
    // The week takes in today and Saturday 2 May, but neither the task without a day nor the one
    // on 1 June.
    EXPECT_EQ(titles("week"), (std::vector<std::string>{"today", "saturday"}));
    EXPECT_EQ(titles("all"), (std::vector<std::string>{"today", "inbox", "saturday", "far"}));
    // View names are lowered before they are matched, so the message quotes month and not Month.
    EXPECT_EQ(call("list_tasks", JSONValue::object({{"view", "Month"}})),
              Outcome::failure("Unknown view \u201Cmonth\u201D. Use all, today, inbox or week."));
}

TEST_F(MCPTaskTools, AddReadsDatesFromTheTitleOnlyWhenAsked) {
    // The date phrase is cut from the title and sets two fields: the day at midnight and the
    // reminder at 17:00 Berlin, which the reply gives as 15:00 UTC.
    auto parsed = call("add_task", JSONValue::object({{"title", "call Mira tomorrow at 5pm"}, {"parse_dates", true}}));
    ASSERT_FALSE(parsed.isError) << parsed.text;
    auto task = tasks().back();
    EXPECT_EQ(task.title, "call Mira");
    EXPECT_EQ(task.day, berlin(2026, 4, 30));
    EXPECT_EQ(task.remindAt, berlin(2026, 4, 30, 17));
    EXPECT_EQ(parsed.text, "Added task " + task.shortID() + ": call Mira (reminder 2026-04-30T15:00:00.000Z)");

    // Without parse_dates the same words stay in the title, and the task gets no day.
    auto plain = call("add_task", JSONValue::object({{"title", "call Mira tomorrow at 5pm"}}));
    EXPECT_EQ(plain.text, "Added task " + tasks().back().shortID() + ": call Mira tomorrow at 5pm (in the Inbox)");

    // Text made only of date phrases stays the title (the parser then keeps no dates).
    call("add_task", JSONValue::object({{"title", "tomorrow"}, {"parse_dates", "1"}}));
    EXPECT_EQ(tasks().back().title, "tomorrow");
}

TEST_F(MCPTaskTools, AddWithRepeatsDaysRemindersAndDeadlines) {
    // Position 21 skips the prefix (11), the id (8) and the colon with its space (2). A repeat
    // needs a day to count from, so a task without one gets today.
    EXPECT_EQ(call("add_task", JSONValue::object({{"title", "water plants"}, {"repeat", "Weekly"}})).text.substr(21),
              "water plants (on 2026-04-29, every week)");
    EXPECT_EQ(tasks().back().repeatRule, TaskRepeat::weekly);

    // The word none is accepted as no rule, and then no day is filled in.
    call("add_task", JSONValue::object({{"title", "no repeat"}, {"repeat", "none"}}));
    EXPECT_EQ(tasks().back().repeatRule, std::nullopt);
    EXPECT_EQ(tasks().back().day, std::nullopt);

    // When adding, day and remind_at are stored independently, here three days apart. In
    // update_task the reminder decides the day instead.
    call("add_task",
         JSONValue::object({{"title", "dentist"}, {"remind_at", "2026-05-04T09:30:00+02:00"}, {"day", "friday"}}));
    EXPECT_EQ(tasks().back().day, berlin(2026, 5, 1));
    EXPECT_EQ(tasks().back().remindAt, berlin(2026, 5, 4, 9, 30));

    // A reminder without an offset is read as Berlin time, so 08:00 becomes 06:00 UTC.
    auto due = call(
        "add_task",
        JSONValue::object(
            {{"title", "report"}, {"deadline", "2026-05-01"}, {"repeat", "daily"}, {"remind_at", "2026-04-30 08:00"}}));
    EXPECT_EQ(due.text.substr(21),
              "report (reminder 2026-04-30T06:00:00.000Z, due 2026-05-01T21:59:00.000Z, every day)");
    // A deadline that carries a time is kept exactly, not moved to 23:59.
    call("add_task", JSONValue::object({{"title", "call"}, {"deadline", "2026-05-01T09:00:00Z"}}));
    EXPECT_EQ(tasks().back().deadline, BrimletDateCoding::date("2026-05-01T09:00:00Z"));
    // A day past the end of its month rolls over: February 2026 has 28 days, so the 30th becomes 2
    // March. A month outside 1 to 12 is refused instead.
    call("add_task", JSONValue::object({{"title", "odd"}, {"day", "2026-02-30"}}));
    EXPECT_EQ(tasks().back().day, berlin(2026, 3, 2));
}

TEST_F(MCPTaskTools, AddRejectsWhatItCannotReadAndWritesNothing) {
    struct Case {
        JSONValue arguments;
        const char* text;
    };
    // Arguments that are not an object count as having no title. A title of blanks has its own
    // message, and a two-digit year is not accepted as a date. The unreadable value is quoted as
    // it was given, so Fortnightly keeps its capital.
    Case cases[] = {
        {JSONValue::object({}), "Missing title."},
        {JSONValue::array({"x"}), "Missing title."},
        {JSONValue::object({{"title", " \t "}}), "The title is empty."},
        {JSONValue::object({{"title", "x"}, {"remind_at", "soon"}}),
         "Could not read remind_at \u201Csoon\u201D. Use ISO-8601."},
        {JSONValue::object({{"title", "x"}, {"day", "2026-13-01"}}),
         "Could not read day \u201C2026-13-01\u201D. Use YYYY-MM-DD or a word like tomorrow."},
        {JSONValue::object({{"title", "x"}, {"day", "26-05-10"}}),
         "Could not read day \u201C26-05-10\u201D. Use YYYY-MM-DD or a word like tomorrow."},
        {JSONValue::object({{"title", "x"}, {"day", "the day after lunch"}}),
         "Could not read day \u201Cthe day after lunch\u201D. Use YYYY-MM-DD or a word like tomorrow."},
        {JSONValue::object({{"title", "x"}, {"deadline", "whenever"}}),
         "Could not read deadline \u201Cwhenever\u201D. Use ISO-8601 or YYYY-MM-DD."},
        {JSONValue::object({{"title", "x"}, {"repeat", "Fortnightly"}}),
         "Unknown repeat \u201CFortnightly\u201D. Use daily, weekdays, weekly, monthly or yearly."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call("add_task", c.arguments), Outcome::failure(c.text)) << c.arguments.jsonString();
    // The store started empty, so a missing file proves that no rejected call saved anything.
    EXPECT_FALSE(std::filesystem::exists(dir / "tasks.json"));
}

TEST_F(MCPTaskTools, DayWordsAndDeadlines) {
    struct Case {
        const char* day;
        Date expected;
    };
    // Counted from Wednesday 29 April, friday is 1 May, and a time after it is ignored. A full
    // timestamp is turned into the Berlin day: 23:30 UTC on the 10th is 01:30 on the 11th. Spaces
    // and stray hyphens around a date do no harm.
    Case cases[] = {{"tomorrow", berlin(2026, 4, 30)},
                    {"friday", berlin(2026, 5, 1)},
                    {"friday 5pm", berlin(2026, 5, 1)},
                    {" 2026-05-10 ", berlin(2026, 5, 10)},
                    {"2026-05-10T23:30:00Z", berlin(2026, 5, 11)},
                    {"--2026-05-12-", berlin(2026, 5, 12)}};
    for (const auto& c : cases) {
        auto added = call("add_task", JSONValue::object({{"title", "t"}, {"day", c.day}}));
        ASSERT_FALSE(added.isError) << c.day << ": " << added.text;
        EXPECT_EQ(tasks().back().day, c.expected) << c.day;
    }
    // Day words work for deadlines too and mean the end of that day.
    call("add_task", JSONValue::object({{"title", "t"}, {"deadline", "tomorrow"}}));
    EXPECT_EQ(tasks().back().deadline, berlin(2026, 4, 30, 23, 59));
}

TEST_F(MCPTaskTools, UpdateAppliesEveryChangeInOrder) {
    // One task goes through all the steps below, so each expected text depends on the updates
    // before it.
    auto added = call("add_task", JSONValue::object({{"title", "review"},
                                                     {"remind_at", "2026-04-30T09:15:00+02:00"},
                                                     {"deadline", "2026-05-02"},
                                                     {"repeat", "monthly"}}));
    std::string id = idOf(added);
    // A new day moves the reminder with it, at the same time of day.
    auto moved = call("update_task", JSONValue::object({{"id", id}, {"day", "2026-05-05"}}));
    EXPECT_EQ(moved.text,
              "Updated task " + id +
                  ": review (reminder 2026-05-05T07:15:00.000Z, due 2026-05-02T21:59:00.000Z, every month)");
    // A reminder given with a day decides the day.
    call("update_task",
         JSONValue::object({{"id", id}, {"day", "2026-05-07"}, {"remind_at", "2026-05-09T08:00:00+02:00"}}));
    EXPECT_EQ(only().day, berlin(2026, 5, 9));
    EXPECT_EQ(only().remindAt, berlin(2026, 5, 9, 8));

    // Blank text clears a reminder or deadline, and none clears the repeat in whatever case. The
    // bullet is removed from the title. The day is not mentioned, so it stays at 9 May.
    auto cleared =
        call("update_task",
             JSONValue::object(
                 {{"id", id}, {"remind_at", ""}, {"deadline", " "}, {"repeat", "None"}, {"title", "* review draft"}}));
    EXPECT_EQ(cleared.text, "Updated task " + id + ": review draft (on 2026-05-09)");
    // The reminder is set again first, to show that clearing the day clears the reminder with it.
    call("update_task", JSONValue::object({{"id", id}, {"remind_at", "2026-05-09T08:00:00+02:00"}}));
    auto inbox = call("update_task", JSONValue::object({{"id", id}, {"day", "\t"}}));
    EXPECT_EQ(inbox.text, "Updated task " + id + ": review draft (in the Inbox)");
    EXPECT_EQ(only().remindAt, std::nullopt);

    // The task has no day at this point, so the new repeat gives it today, a Wednesday, as when
    // adding.
    auto repeating = call("update_task", JSONValue::object({{"id", id}, {"repeat", " Weekdays "}}));
    EXPECT_EQ(repeating.text, "Updated task " + id + ": review draft (on 2026-04-29, every weekday)");
}

TEST_F(MCPTaskTools, CompletingARepeatingTaskPlansTheNextRightAfterIt) {
    std::string first = idOf(call("add_task", JSONValue::object({{"title", "stretch"}, {"repeat", "daily"}})));
    // This second task shows where the next repeat goes: directly behind the finished one at index
    // 1, not at the end of the list.
    call("add_task", JSONValue::object({{"title", "other"}}));
    auto done = call("update_task", JSONValue::object({{"id", first}, {"done", true}}));
    auto list = tasks();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].title, "stretch");
    EXPECT_FALSE(list[1].isDone);
    EXPECT_EQ(list[2].title, "other");
    // The finished task keeps its day and rule; the copy moves one day on and has an id of its
    // own, named in the second line.
    EXPECT_EQ(done.text, "Updated task " + first + ": stretch (done) (on 2026-04-29, every day)\nNext repeat " +
                             list[1].shortID() + " planned (on 2026-04-30, every day)");
    // The text no counts as false. Reopening plans nothing further, so the reply has a single
    // line.
    auto reopened = call("update_task", JSONValue::object({{"id", first}, {"done", "no"}}));
    EXPECT_EQ(reopened.text, "Updated task " + first + ": stretch (on 2026-04-29, every day)");
}

TEST_F(MCPTaskTools, AnUnreadableChangeLeavesTheTaskAsItWas) {
    std::string id = idOf(call("add_task", JSONValue::object({{"title", "keep"}})));
    auto before = test::readFile(dir / "tasks.json");
    struct Case {
        JSONValue arguments;
        std::string text;
    };
    // The first two cases put valid changes beside an unreadable one. Each value has to be read
    // before any is saved, or the new title would stay behind after a failure.
    Case cases[] = {
        {JSONValue::object({{"title", "new"}, {"done", true}, {"deadline", "someday"}}),
         "Could not read deadline \u201Csomeday\u201D. Use ISO-8601 or YYYY-MM-DD."},
        {JSONValue::object({{"title", "new"}, {"repeat", "hourly"}}),
         "Unknown repeat \u201Chourly\u201D. Use daily, weekdays, weekly, monthly or yearly."},
        {JSONValue::object({{"day", "2026-00-10"}}),
         "Could not read day \u201C2026-00-10\u201D. Use YYYY-MM-DD or a word like tomorrow."},
        {JSONValue::object({{"remind_at", "9am"}}), "Could not read remind_at \u201C9am\u201D. Use ISO-8601."},
        {JSONValue::object({{"title", "  "}}), "The title is empty."},
    };
    for (auto c : cases) {
        JSONValue::Object arguments = *c.arguments.asObject();
        arguments.emplace("id", id);
        EXPECT_EQ(call("update_task", JSONValue(arguments)), Outcome::failure(c.text));
    }
    // The raw file is compared, so rewriting it in another form would count as a change too.
    EXPECT_EQ(test::readFile(dir / "tasks.json"), before);
}

TEST_F(MCPTaskTools, LookupByIdPrefixOrTitle) {
    std::string id = idOf(call("add_task", JSONValue::object({{"title", "Alpha"}})));
    call("add_task", JSONValue::object({{"title", "beta"}}));
    call("add_task", JSONValue::object({{"title", "beta"}}));
    EXPECT_EQ(call("update_task", JSONValue::object({{"done", true}})), Outcome::failure("Missing id."));
    // Three characters are refused even though they do begin the id; the eight of the short id are
    // enough.
    EXPECT_EQ(call("delete_task", JSONValue::object({{"id", id.substr(0, 3)}})),
              Outcome::failure("No task matches \u201C" + id.substr(0, 3) + "\u201D."));
    // Titles match regardless of case, and with two matches nothing is deleted rather than the
    // first one found.
    EXPECT_EQ(call("delete_task", JSONValue::object({{"id", "BETA"}})),
              Outcome::failure("\u201CBETA\u201D matches 2 tasks; use a longer id."));
    // Spaces around the title are ignored. The task is found again by its full id below, although
    // it is done by then.
    EXPECT_EQ(call("update_task", JSONValue::object({{"id", " alpha "}, {"done", true}})).text,
              "Updated task " + id + ": Alpha (done) (in the Inbox)");
    std::string full = tasks()[0].id;
    EXPECT_EQ(call("delete_task", JSONValue::object({{"id", full}})), Outcome::success("Deleted task: Alpha"));
    // Only the two beta tasks are left, so the ambiguous delete removed neither.
    EXPECT_EQ(tasks().size(), 2u);
    EXPECT_EQ(call("delete_task", JSONValue::object({})), Outcome::failure("Missing id."));
}

TEST_F(MCPTaskTools, RemindersAtAMomentOrInMinutes) {
    // When at is given, in_minutes is not looked at, so the -5 does no harm. The reminder alone is
    // stored and day stays unset.
    auto at = call("set_reminder",
                   JSONValue::object({{"title", "standup"}, {"at", "2026-04-29T11:00:00+02:00"}, {"in_minutes", -5}}));
    auto task = tasks().back();
    EXPECT_EQ(at, Outcome::success("Reminder " + task.shortID() + " set for 2026-04-29T09:00:00.000Z: standup"));
    EXPECT_EQ(task.remindAt, berlin(2026, 4, 29, 11));
    EXPECT_EQ(task.day, std::nullopt);

    // Numeric text is accepted: 90 minutes are 5400 seconds after the fixed clock.
    auto later = call("set_reminder", JSONValue::object({{"title", "tea"}, {"in_minutes", "90"}}));
    EXPECT_EQ(tasks().back().remindAt, now.adding(5400));
    EXPECT_FALSE(later.isError);

    // Minutes must be a finite number above zero. 1e300 is finite but far too large for a date, so
    // it is refused like the rest.
    for (JSONValue minutes : {JSONValue(0), JSONValue(-1), JSONValue("inf"), JSONValue("nan"), JSONValue(1e300),
                              JSONValue("ten"), JSONValue()}) {
        EXPECT_EQ(call("set_reminder", JSONValue::object({{"title", "x"}, {"in_minutes", minutes}})),
                  Outcome::failure("Give either at (ISO-8601) or in_minutes."))
            << minutes.jsonString();
    }
    // A blank at counts as not given, and with no minutes either there is no moment to use.
    EXPECT_EQ(call("set_reminder", JSONValue::object({{"title", "x"}, {"at", ""}})),
              Outcome::failure("Give either at (ISO-8601) or in_minutes."));
    // An at that cannot be read is an error even beside valid minutes; falling back to them would
    // set a reminder at a time the caller did not mean.
    EXPECT_EQ(call("set_reminder", JSONValue::object({{"title", "x"}, {"at", "noon"}, {"in_minutes", 5}})),
              Outcome::failure("Could not read at \u201Cnoon\u201D. Use ISO-8601."));
    EXPECT_EQ(call("set_reminder", JSONValue::object({{"in_minutes", 5}})), Outcome::failure("Missing title."));
    EXPECT_EQ(call("set_reminder", JSONValue::object({{"title", "  "}, {"in_minutes", 5}})),
              Outcome::failure("The title is empty."));
    // Only standup and tea were stored; the refused calls added nothing.
    EXPECT_EQ(tasks().size(), 2u);
}

}  // namespace
}  // namespace brimlet::test
