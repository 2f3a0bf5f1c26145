#include <gtest/gtest.h>

#include <chrono>

#include "MCPTestSupport.h"
#include "core/focus/FocusStatus.h"
#include "core/mcp/MCPServer.h"
#include "core/tasks/TaskItem.h"

namespace brimlet::test {
namespace {

// The bus is declared first, so it is up before the other members exist and is taken down after
// them. The server and the store share `dir`, which is how a status written by a test reaches the
// tool.
class MCPFocusTools : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests need not check for the
        // bus themselves.
        if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
    }
    // Uses EXPECT because ASSERT needs a function returning void. With no reply it hands back an
    // empty value, so the caller's own checks fail instead of reading past the end of the vector.
    JSONValue callOne(const JSONValue& message) {
        auto run = runMCP(dir.path(), {line(message)});
        EXPECT_EQ(run.replies.size(), 1u);
        return run.replies.empty() ? JSONValue() : run.replies[0];
    }
    // A failed ASSERT here leaves this helper but not the calling test, which goes on to its next
    // check.
    void writeStatus(const FocusStatus& status) { ASSERT_TRUE(store.saveFocusStatus(status)); }
    // A run answered by a stand-in application: a loaded machine may take
    // longer than the usual wait to acknowledge, so the server waits longer.
    MCPRun serve(const std::vector<std::string>& lines) {
        return runMCP(dir.path(), lines, {{"BRIMLETBRIMLET_ACKNOWLEDGEMENT_WAIT_MS", "120000"}});
    }

    PrivateSessionBus bus;
    TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
};

// A missing file, a file that is not JSON and a saved status with a fresh engine all read as idle,
// and none of them is reported as an error.
TEST_F(MCPFocusTools, StatusOfNoFileOrAnIdleTimer) {
    EXPECT_EQ(toolText(callOne(toolCall(1, "focus_status"))), "The focus timer is idle.");
    writeFile(dir / "focus-status.json", "{broken");
    EXPECT_EQ(toolText(callOne(toolCall(1, "focus_status"))), "The focus timer is idle.");
    writeStatus(FocusStatus(FocusTimerEngine(), Date::now(), "X"));
    EXPECT_EQ(toolText(callOne(toolCall(1, "focus_status"))), "The focus timer is idle.");
}

TEST_F(MCPFocusTools, StartFocusSendsTheMinutesAndReportsTheNewState) {
    StandInApplication app(dir.path());
    ASSERT_TRUE(app.connected());
    // Exact texts at a fixed clock are pinned in the in-process tests; here
    // the time the reply takes may already show on the clock.
    struct Case {
        JSONValue arguments;
        double minutes;
        std::string text;
        std::string status;
    };
    // Minutes given as text are converted, "45" to 45, while `true` and "soon" fall back to the
    // default of 25. A fraction is kept, and 0 chooses the stopwatch instead of a countdown. The
    // label travels with its spaces and loses them in the status text.
    Case cases[] = {
        {JSONValue::object({}), 25, "Started 25-minute focus session.", "Focus timer running (countdown), elapsed 0:0"},
        {JSONValue::object({{"minutes", "45"}, {"label", " deep work "}}), 45, "Started 45-minute focus session.",
         "Focus timer running (countdown), label: deep work, elapsed 0:0"},
        {JSONValue::object({{"minutes", true}}), 25, "Started 25-minute focus session.",
         "Focus timer running (countdown)"},
        {JSONValue::object({{"minutes", "soon"}}), 25, "Started 25-minute focus session.",
         "Focus timer running (countdown)"},
        {JSONValue::object({{"minutes", 2.5}}), 2.5, "Started 2.5-minute focus session.",
         "Focus timer running (countdown)"},
        {JSONValue::object({{"minutes", 0}}), 0, "Started a stopwatch.",
         "Focus timer running (stopwatch), elapsed 0:0"},
    };
    std::vector<std::string> lines;
    for (size_t i = 0; i < std::size(cases); ++i)
        lines.push_back(line(toolCall(int(i), "start_focus", cases[i].arguments)));
    auto run = serve(lines);
    ASSERT_EQ(run.replies.size(), std::size(cases));
    auto commands = app.commands();
    ASSERT_EQ(commands.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_FALSE(toolIsError(run.replies[i])) << i;
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test. A status ending in "elapsed 0:0" therefore accepts 0:00 to 0:09, which leaves the
        // reply up to nine seconds.
        EXPECT_EQ(toolText(run.replies[i]).rfind(cases[i].text + "\n" + cases[i].status, 0), 0u)
            << toolText(run.replies[i]);
        EXPECT_EQ(commands[i].action, BrimletCommand::Action::focusStart);
        EXPECT_EQ(commands[i].minutes, cases[i].minutes);
        EXPECT_EQ(commands[i].tab, std::nullopt);
        // The id must already be in canonical form, since putting it through canonicalID may not
        // change it.
        EXPECT_EQ(commands[i].id, TaskItem::canonicalID(commands[i].id));
    }
    // A label that was not given is sent as absent, not as empty text.
    EXPECT_EQ(commands[0].label, std::nullopt);
    EXPECT_EQ(commands[1].label, " deep work ");
}

TEST_F(MCPFocusTools, StartFocusRejectsMinutesOutOfRangeWithoutSending) {
    StandInApplication app(dir.path());
    ASSERT_TRUE(app.connected());
    std::vector<std::string> lines;
    // 1441 and -1 lie just outside the range. The texts "nan" and "inf" count as numbers and are
    // refused, unlike "soon" above, which gets the default.
    for (JSONValue minutes :
         {JSONValue(1441), JSONValue(-1), JSONValue("nan"), JSONValue("inf"), JSONValue("-inf"), JSONValue(1e308)})
        lines.push_back(line(toolCall(1, "start_focus", JSONValue::object({{"minutes", minutes}}))));
    auto run = serve(lines);
    ASSERT_EQ(run.replies.size(), lines.size());
    for (const auto& reply : run.replies) {
        EXPECT_TRUE(toolIsError(reply));
        EXPECT_EQ(toolText(reply), "minutes must be between 0 and 1440.");
    }
    // The replies do not prove that nothing was sent, so a stray command gets a moment to arrive
    // before the list is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(app.commands().empty());
}

// All six calls go through one run and build on each other: the timer that is paused, extended,
// resumed and stopped is the one the first call started.
TEST_F(MCPFocusTools, ControlFocusSendsEachAction) {
    StandInApplication app(dir.path());
    ASSERT_TRUE(app.connected());
    auto run = serve({
        line(toolCall(1, "start_focus", JSONValue::object({{"minutes", 10}}))),
        line(toolCall(2, "control_focus", JSONValue::object({{"action", "pause"}}))),
        line(toolCall(3, "control_focus", JSONValue::object({{"action", "add_five_minutes"}}))),
        line(toolCall(4, "control_focus", JSONValue::object({{"action", "resume"}}))),
        line(toolCall(5, "control_focus", JSONValue::object({{"action", "stop"}}))),
        line(toolCall(6, "control_focus", JSONValue::object({{"action", "pause"}}))),
    });
    ASSERT_EQ(run.replies.size(), 6u);
    EXPECT_EQ(toolText(run.replies[1]).rfind("Done: pause.\nFocus timer paused (countdown), elapsed 0:0", 0), 0u);
    EXPECT_EQ(toolText(run.replies[2]).rfind("Done: add five minutes.\nFocus timer paused (countdown)", 0), 0u);
    // Read after the whole run, so this is the state left by the last two calls and not the one
    // after the third.
    EXPECT_EQ(app.engine().phase, FocusTimerEngine::Phase::idle);
    EXPECT_EQ(toolText(run.replies[3]).substr(0, 13), "Done: resume.");
    EXPECT_EQ(toolText(run.replies[4]), "Done: stop.\nThe focus timer is idle.");
    // Pausing an idle timer is sent all the same and acknowledged.
    EXPECT_EQ(toolText(run.replies[5]), "Done: pause.\nThe focus timer is idle.");
    auto commands = app.commands();
    ASSERT_EQ(commands.size(), 6u);
    using Action = BrimletCommand::Action;
    std::vector<Action> actions;
    for (const auto& c : commands) actions.push_back(c.action);
    EXPECT_EQ(actions, (std::vector<Action>{Action::focusStart, Action::focusPause, Action::focusAddFive,
                                            Action::focusResume, Action::focusStop, Action::focusPause}));
    // Starts at 1 because the first command is the start, which does carry minutes.
    for (size_t i = 1; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].minutes, std::nullopt);
        EXPECT_EQ(commands[i].label, std::nullopt);
    }
}

// Case, spelling and shape all count. "add five minutes" is how the reply words the action, yet as
// input it needs the underscores. A missing action and arguments given as an array get the same
// message.
TEST_F(MCPFocusTools, ControlFocusNeedsAnExactAction) {
    StandInApplication app(dir.path());
    ASSERT_TRUE(app.connected());
    std::vector<std::string> lines;
    for (JSONValue arguments :
         {JSONValue::object({{"action", "Pause"}}), JSONValue::object({{"action", "add five minutes"}}),
          JSONValue::object({}), JSONValue::array({"pause"})})
        lines.push_back(line(toolCall(1, "control_focus", arguments)));
    auto run = serve(lines);
    for (const auto& reply : run.replies) {
        EXPECT_TRUE(toolIsError(reply));
        EXPECT_EQ(toolText(reply), "action must be pause, resume, stop or add_five_minutes.");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(app.commands().empty());
}

TEST_F(MCPFocusTools, WithoutTheApplicationTheCallGivesUpAfterTheWait) {
    NotificationRecorder recorder;  // sees the command go out, but does not answer
    auto started = std::chrono::steady_clock::now();
    // Goes through callOne and not serve, so the server keeps its usual short wait instead of two
    // minutes.
    auto reply = callOne(toolCall(1, "start_focus"));
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(toolIsError(reply));
    EXPECT_EQ(toolText(reply), "BrimletBrimlet did not respond. Make sure the app is running, then try again.");
    // Checks a lower bound alone: a loaded machine may take longer, but a shorter time would mean
    // the server gave up early.
    EXPECT_GE(waited, std::chrono::milliseconds(1400));
    const auto& received = recorder.waitFor(1);
    // One command in total, so the server does not send it again while it waits.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].name, "app.brimletbrimlet.command");
}

TEST(MCPAcknowledgement, FirstReadCountsAndOtherIdsDoNot) {
    TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    ASSERT_TRUE(store.saveFocusStatus(FocusStatus(FocusTimerEngine(), Date::now(), "ID-A")));
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(MCPServer::pollAcknowledgement(dir.path(), "ID-A", std::chrono::milliseconds(10000)));
    // Far below the ten seconds allowed, so a match on reading ends the wait at once.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(5000));
    // Even with no time left, the file is read.
    EXPECT_TRUE(MCPServer::pollAcknowledgement(dir.path(), "ID-A", std::chrono::milliseconds(0)));
    // Ids are compared with their case, so "id-a" does not match "ID-A" and the wait runs out. A
    // missing folder below likewise counts as no acknowledgement and not as a failure of its own.
    EXPECT_FALSE(MCPServer::pollAcknowledgement(dir.path(), "id-a", std::chrono::milliseconds(120)));
    EXPECT_FALSE(MCPServer::pollAcknowledgement(dir.path() / "missing", "ID-A", std::chrono::milliseconds(120)));
}

TEST(MCPAcknowledgement, ALateAcknowledgementIsSeenWithinTheWait) {
    TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    // The file exists but holds no status, so polling has to carry on past content it cannot read
    // until the thread replaces it.
    writeFile(dir / "focus-status.json", "");
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        (void)store.saveFocusStatus(FocusStatus(FocusTimerEngine(), Date::now(), "LATE"));
    });
    EXPECT_TRUE(MCPServer::pollAcknowledgement(dir.path(), "LATE", std::chrono::milliseconds(10000)));
    // Must come before the end of the scope: the thread uses `store` by reference, and destroying
    // a thread that is still joinable ends the program.
    late.join();
}

}  // namespace
}  // namespace brimlet::test
