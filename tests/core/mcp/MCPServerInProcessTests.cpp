// The server in this process, with a fixed clock, a pinned calendar and a
// stand-in application that answers each command at once.
#include <gtest/gtest.h>

#include "MCPTestSupport.h"
#include "core/focus/FocusStatus.h"
#include "core/mcp/MCPServer.h"
#include "core/tasks/TaskItem.h"

namespace brimlet::test {
namespace {

// A tool call makes a full circle here: the server hands its command to applyCommand, which drives
// the engine and, while answer is set, saves a status carrying the command's id; the wait callback
// then polls the folder for that id. The save has finished before the wait begins, so the
// acknowledgement is already there to find. Members are built in order of declaration, and server
// stays last because its initializers read store and calendar.
class MCPServerAtFixedTime : public ::testing::Test {
protected:
    MCPServer::ToolOutcome call(std::string_view name, JSONValue arguments = JSONValue::object({})) {
        return server.callTool(name, arguments);
    }
    void applyCommand(const BrimletCommand& command) {
        sent.push_back(command);
        using Action = BrimletCommand::Action;
        switch (command.action) {
            case Action::focusStart: {
                // No minutes means 25, and zero or less selects a stopwatch. The length has a
                // floor of one minute, so 0.5 would run a countdown of 60 seconds, while 2.5 gives
                // 150.
                double minutes = command.minutes.value_or(25);
                engine.start(minutes <= 0 ? FocusMode::stopwatch : FocusMode::countdown, std::max(minutes, 1.0) * 60,
                             command.label, now);
                break;
            }
            case Action::focusPause:
                engine.pause(now);
                break;
            case Action::focusResume:
                engine.resume(now);
                break;
            case Action::focusStop:
                engine.finish(now);
                break;
            case Action::focusAddFive:
                engine.addTime(300);
                break;
            default:
                break;
        }
        // The waiting side looks for this command id. With answer off the engine still changes,
        // but the folder shows nothing of it.
        if (answer) (void)store.saveFocusStatus(FocusStatus(engine, now, command.id));
    }

    TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    // This is 2026-05-28T20:26:40Z, a Thursday; the dates expected from get_insights follow from
    // it.
    Date now = Date::fromSecondsSince1970(1'780'000'000);
    Calendar calendar{"UTC", "en_US"};
    FocusTimerEngine engine;
    std::vector<BrimletCommand> sent;
    bool answer = true;
    // The clock lambda reads now at each call, so a test that moves now moves the server's time
    // too. The wait callback looks at answer first, so an unanswered command fails at once instead
    // of polling for 500 ms.
    MCPServer server{store, [this](const BrimletCommand& c) { applyCommand(c); },
                     [this](const std::string& id) {
                         return answer &&
                                MCPServer::pollAcknowledgement(dir.path(), id, std::chrono::milliseconds(500));
                     },
                     [this] { return now; }, calendar};
};

TEST_F(MCPServerAtFixedTime, FocusStatusBringsARunningTimerForwardToNow) {
    FocusTimerEngine countdown;
    // The status is a minute old when it is read. It was written 100 seconds into the session, so
    // the running timer shows 100 + 60 = 160 seconds (2:40) and 1500 - 160 = 1340 left (22:20).
    Date written = now.adding(-60);
    countdown.start(FocusMode::countdown, 1500, "write/edit", written.adding(-100));
    ASSERT_TRUE(store.saveFocusStatus(FocusStatus(countdown, written)));
    EXPECT_EQ(call("focus_status"),
              MCPServer::ToolOutcome::success(
                  "Focus timer running (countdown), label: write/edit, elapsed 2:40, remaining 22:20."));

    FocusTimerEngine nearlyDone;
    // 50 seconds at the time of writing plus 60 since make 110, past the 60-second length. Elapsed
    // goes on to 1:50, while remaining stops at 0:00.
    nearlyDone.start(FocusMode::countdown, 60, std::nullopt, written.adding(-50));
    ASSERT_TRUE(store.saveFocusStatus(FocusStatus(nearlyDone, written)));
    EXPECT_EQ(call("focus_status").text, "Focus timer running (countdown), elapsed 1:50, remaining 0:00.");

    // A paused timer does not age with its file: it stays at 100 seconds (1:40) with 1400 left
    // (23:20).
    countdown.pause(written);
    ASSERT_TRUE(store.saveFocusStatus(FocusStatus(countdown, written)));
    EXPECT_EQ(call("focus_status").text,
              "Focus timer paused (countdown), label: write/edit, elapsed 1:40, remaining 23:20.");

    FocusTimerEngine stopwatch;
    stopwatch.start(FocusMode::stopwatch, 0, std::nullopt, now.adding(-3600));
    // The status already holds 3600 + 600 = 4200 seconds, 1:10:00. Its age against now is negative
    // and must not be taken off the elapsed time.
    ASSERT_TRUE(store.saveFocusStatus(FocusStatus(stopwatch, now.adding(600))));  // written "in the future"
    EXPECT_EQ(call("focus_status").text, "Focus timer running (stopwatch), elapsed 1:10:00.");

    // updatedAt equals the fixed clock, so the five seconds stand as written. With no remaining
    // value stored, the reply leaves that part out; an empty label is still shown, unlike a
    // missing one.
    writeFile(dir / "focus-status.json",
              R"({"phase":"running","mode":"countdown","elapsed":5,"label":"","updatedAt":"2026-05-28T20:26:40Z"})");
    EXPECT_EQ(call("focus_status").text, "Focus timer running (countdown), label: , elapsed 0:05.");
}

TEST_F(MCPServerAtFixedTime, FocusToolsAnswerWithTheAcknowledgedState) {
    EXPECT_EQ(call("start_focus"),
              MCPServer::ToolOutcome::success(
                  "Started 25-minute focus session.\nFocus timer running (countdown), elapsed 0:00, remaining 25:00."));
    // The engine is shared by the calls of one test, so this start replaces the session still
    // running from the call before.
    EXPECT_EQ(call("start_focus", JSONValue::object({{"minutes", 1440}, {"label", "marathon"}})).text,
              "Started 1440-minute focus session.\nFocus timer running (countdown), label: marathon, elapsed 0:00, "
              "remaining 24:00:00.");
    // Numbers may arrive as text: 2.5 minutes become 150 seconds, shown as 2:30.
    EXPECT_EQ(call("start_focus", JSONValue::object({{"minutes", "2.5"}})).text,
              "Started 2.5-minute focus session.\nFocus timer running (countdown), elapsed 0:00, remaining 2:30.");
    // 30 of the 150 seconds pass, which leaves 2:00. The five minutes added later make that 7:00
    // without touching the elapsed time or ending the pause.
    now = now.adding(30);
    EXPECT_EQ(call("control_focus", JSONValue::object({{"action", "pause"}})).text,
              "Done: pause.\nFocus timer paused (countdown), elapsed 0:30, remaining 2:00.");
    EXPECT_EQ(call("control_focus", JSONValue::object({{"action", "add_five_minutes"}})).text,
              "Done: add five minutes.\nFocus timer paused (countdown), elapsed 0:30, remaining 7:00.");
    EXPECT_EQ(call("control_focus", JSONValue::object({{"action", "stop"}})).text,
              "Done: stop.\nThe focus timer is idle.");
    // Three starts and three controls, sent once apiece. Ids must differ between commands, or the
    // status left by an older command could pass for the answer to a newer one.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[1].label, "marathon");
    EXPECT_EQ(sent[2].minutes, 2.5);
    EXPECT_NE(sent[0].id, sent[1].id);
}

TEST_F(MCPServerAtFixedTime, AnUnansweredCommandFailsOnceAndIsNotRetried) {
    answer = false;
    EXPECT_EQ(call("control_focus", JSONValue::object({{"action", "resume"}})),
              MCPServer::ToolOutcome::failure(
                  "BrimletBrimlet did not respond. Make sure the app is running, then try again."));
    // Sending again would be wrong for commands that add up: a slow app that received
    // add_five_minutes twice would add ten.
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(MCPServerAtFixedTime, MinuteTexts) {
    struct Case {
        double minutes;
        const char* text;
    };
    // At most one decimal is kept and whole numbers get none: 12.34 becomes 12.3, and 25 does not
    // become 25.0.
    for (auto [minutes, text] :
         {Case{25, "25"}, Case{2.5, "2.5"}, Case{0.1, "0.1"}, Case{1440, "1440"}, Case{12.34, "12.3"}, Case{-3, "-3"}})
        EXPECT_EQ(MCPServer::format(minutes), text) << minutes;
}

TEST_F(MCPServerAtFixedTime, InsightsDaysAreWholeAndBounded) {
    struct Case {
        JSONValue days;
        size_t entries;
    };
    // Fractions are cut off and the result is held within 1 to 90: 7.9 gives 7, 0.9 gives 1, 400
    // gives 90. Numeric text counts as a number, infinities included. What is not a number at all
    // (nan, true, null) falls back to 7.
    Case cases[] = {{JSONValue(0), 1},     {JSONValue(-5), 1},     {JSONValue(0.9), 1},    {JSONValue(400), 90},
                    {JSONValue(7.9), 7},   {JSONValue("30"), 30},  {JSONValue("inf"), 90}, {JSONValue("-inf"), 1},
                    {JSONValue("nan"), 7}, {JSONValue(1e300), 90}, {JSONValue(true), 7},   {JSONValue(), 7}};
    for (const auto& c : cases) {
        auto outcome = call("get_insights", JSONValue::object({{"days", c.days}}));
        ASSERT_FALSE(outcome.isError);
        auto json = JSONValue::parse(outcome.text);
        // Looking up a key gives a pointer, so it is tested here before the size is read through
        // it.
        ASSERT_TRUE(json && (*json)["daily"] && (*json)["daily"]->asArray()) << outcome.text;
        EXPECT_EQ((*json)["daily"]->asArray()->size(), c.entries) << c.days.jsonString();
    }
}

TEST_F(MCPServerAtFixedTime, InsightsSummariseTheStoredSessionsAndTasks) {
    // The first session runs today from 01:00 to 01:25. The second starts 80000 seconds before
    // midnight, at 01:46:40 yesterday, and its stored duration of 1000.5 differs on purpose from
    // the 1000 seconds between its ends, to show which of the two is summed.
    Date today = calendar.startOfDay(now);
    ASSERT_TRUE(store.saveFocusSessions({
        FocusSession{.id = makeUUIDString(),
                     .startedAt = today.adding(3600),
                     .endedAt = today.adding(5100),
                     .duration = 1500,
                     .completed = true},
        FocusSession{.id = makeUUIDString(),
                     .startedAt = today.adding(-80000),
                     .endedAt = today.adding(-79000),
                     .duration = 1000.5,
                     .mode = FocusMode::stopwatch},
    }));
    TaskItem done(makeUUIDString(), "done", true, today, today.adding(600));
    TaskItem open(makeUUIDString(), "open", false, today);
    ASSERT_TRUE(store.saveTasks({done, open}));
    auto outcome = call("get_insights", JSONValue::object({{"days", 2}}));
    // Two days give two entries, oldest first and ending today. The average is 2500.5 / 2 =
    // 1250.25, and sessions on both days make a streak of 2. Wednesday and Thursday share a week,
    // so the weekly total holds both.
    EXPECT_EQ(outcome.text, R"({
  "averageSessionSeconds" : 1250.25,
  "daily" : [
    {
      "date" : "2026-05-27T00:00:00.000Z",
      "focusSeconds" : 1000.5,
      "sessions" : 1,
      "tasksCompleted" : 0
    },
    {
      "date" : "2026-05-28T00:00:00.000Z",
      "focusSeconds" : 1500,
      "sessions" : 1,
      "tasksCompleted" : 1
    }
  ],
  "focusSecondsThisWeek" : 2500.5,
  "focusSecondsToday" : 1500,
  "openTasks" : 1,
  "sessionsToday" : 1,
  "streakDays" : 2,
  "tasksCompletedThisWeek" : 1,
  "tasksCompletedToday" : 1
})");
}

}  // namespace
}  // namespace brimlet::test

namespace brimlet::test {
namespace {

TEST(MCPToolTable, DescriptionsFollowTheTableAndNamesAdmitExactlyItsTools) {
    // The order is part of what is tested, as entries are picked by index. A new tool changes both
    // counts and may shift these positions.
    auto descriptions = MCPServer::toolDescriptions();
    ASSERT_EQ(descriptions.size(), 11u);
    EXPECT_EQ(descriptions[0], (MCPToolInfo{"list_tasks",
                                            "List tasks in BrimletBrimlet. Open tasks come first. Tasks with no day "
                                            "are in the Inbox."}));
    EXPECT_EQ(descriptions[4],
              (MCPToolInfo{"set_reminder", "Create a reminder: a task that notifies at the given time."}));
    EXPECT_EQ(descriptions[10], (MCPToolInfo{"get_insights", "Focus time, sessions, completed tasks and streak."}));
    auto names = MCPServer::toolNames();
    EXPECT_EQ(names.size(), 11u);
    for (const auto& info : descriptions) EXPECT_TRUE(names.contains(info.name)) << info.name;
    // Tool names are matched with their case.
    EXPECT_FALSE(names.contains("List_Tasks"));
    // With the last two arguments empty, the schema holds just its type and an empty properties
    // object.
    EXPECT_EQ(MCPServer::tool("t", "d", {}, {}),
              JSONValue::object(
                  {{"name", "t"},
                   {"description", "d"},
                   {"inputSchema", JSONValue::object({{"type", "object"}, {"properties", JSONValue::object({})}})}}));
}

TEST(MCPServerLoop, RunWritesOneReplyPerAnsweredLineAndStopsAtTheEnd) {
    TempDir dir;
    MCPServer server(BrimletDataStore(JSONFileStore(dir.path())), {}, [](const std::string&) { return false; });
    // Five lines give three replies. The empty line gets none, nor does the ping without an id,
    // which JSON-RPC treats as a notification. The broken line is answered with a null id, and the
    // loop then carries on to the last ping.
    std::vector<std::string> input{R"({"id":1,"method":"ping"})", "", R"({"method":"ping"})", "[",
                                   R"({"id":2,"method":"ping"})"};
    size_t next = 0;
    std::vector<std::string> written;
    server.run(
        [&]() -> std::optional<std::string> {
            // An empty optional marks the end of input and makes run return; an empty string is
            // only a blank line.
            return next < input.size() ? std::optional(input[next++]) : std::nullopt;
        },
        [&](std::string_view text) { written.emplace_back(text); });
    EXPECT_EQ(written, (std::vector<std::string>{
                           R"({"id":1,"jsonrpc":"2.0","result":{}})",
                           R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})",
                           R"({"id":2,"jsonrpc":"2.0","result":{}})"}));
}

}  // namespace
}  // namespace brimlet::test
