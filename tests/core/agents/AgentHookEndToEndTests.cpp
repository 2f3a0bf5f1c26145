/*
 * Runs the built executable with --agent-hook as a child process, feeds it hook JSON on standard
 * input, and checks its exit status, its output and the events that reach the session bus.
 * StandInApplication plays the application on the other side: it receives events and, if told to,
 * answers or quits. Both sides meet in a temporary data folder that the child gets through its
 * environment. The session id is made from that folder's path, so a test can tell its own events
 * from others on the bus. The last test checks which libraries the process loads and needs no bus.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "StandInApplication.h"
#include "core/agents/ProcessRecord.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

using test::StandInApplication;
using test::TempDir;

// The single suggestion is what makes the event offer "always allow", and it comes back word for
// word in that reply.
std::string permissionInput(const TempDir& data) {
    return R"({"session_id":")" + StandInApplication::sessionFor(data.path()) +
           R"(","hook_event_name":"PermissionRequest","cwd":"/home/u/site","tool_name":"Bash",)"
           R"("tool_input":{"command":"make deploy"},"permission_suggestions":[{"type":"addRules"}]})";
}

std::string stopInput(const TempDir& data) {
    return R"({"session_id":")" + StandInApplication::sessionFor(data.path()) +
           R"(","hook_event_name":"Stop","cwd":"/p"})";
}

// The time is wall time for the whole child, its start-up included, so the tests set only loose
// upper bounds on it.
struct HookRun {
    test::ProcessResult result;
    double seconds = 0;
};

HookRun runHook(const TempDir& data, const std::vector<std::string>& arguments, const std::string& input) {
    // A steady clock, so a change of the system time during the run cannot distort the measure.
    auto start = std::chrono::steady_clock::now();
    HookRun run;
    run.result =
        test::runProcess(BRIMLET_EXECUTABLE, arguments, input, {{"BRIMLETBRIMLET_DATA_DIR", data.path().string()}});
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

class AgentHookEndToEnd : public ::testing::Test {
protected:
    // Skipping in SetUp keeps the test body from running, so a machine without a session bus
    // reports a skip and not a failure.
    void SetUp() override {
        if (!test::sessionBusAvailable()) GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
    }
    // A new fixture object is made for each test, so none sees files another has left behind.
    TempDir data;
};

// Standard output is where the hook's reply to the agent goes, so an event that needs no reply
// must leave it empty.
TEST_F(AgentHookEndToEnd, ReportsAnEventAndPrintsNothing) {
    StandInApplication app(data.path(), {});
    ASSERT_TRUE(app.ready());
    HookRun run = runHook(data, {"--agent-hook", "codex"}, stopInput(data));
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, "");
    auto events = app.events(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].agent, AgentKind::codex);
    EXPECT_EQ(events[0].kind, AgentEventKind::stop);
    EXPECT_EQ(events[0].cwd, "/p");
    // The pid and terminal depend on how the tests are run, so only their presence can be checked.
    EXPECT_TRUE(events[0].bridgePID.has_value());
    EXPECT_TRUE(events[0].terminal.has_value());
}

// The word is compared exactly: "Codex" with a capital already means Claude, and so does leaving
// the word out.
TEST_F(AgentHookEndToEnd, AgentWordOtherThanCodexMeansClaude) {
    StandInApplication app(data.path(), {});
    for (const char* word : {"Codex", "claude", "other"})
        EXPECT_EQ(runHook(data, {"--agent-hook", word}, stopInput(data)).result.status, 0);
    EXPECT_EQ(runHook(data, {"--agent-hook"}, stopInput(data)).result.status, 0);
    auto events = app.events(4);
    // Three runs with a word and one without make four events.
    ASSERT_EQ(events.size(), 4u);
    for (const AgentEvent& e : events) EXPECT_EQ(e.agent, AgentKind::claude);
}

// The reply is one line of JSON with a newline at its end; handing the request to the terminal
// prints nothing at all, not even the newline.
TEST_F(AgentHookEndToEnd, PrintsThePanelsAnswer) {
    struct Case {
        AgentDecision decision;
        std::optional<std::string> message;
        std::string out;
    };
    const Case cases[] = {
        {AgentDecision::allow, std::nullopt,
         R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})"
         "\n"},
        {AgentDecision::allowAlways, std::nullopt,
         R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedPermissions":[{"type":"addRules"}]},)"
         R"("hookEventName":"PermissionRequest"}})"
         "\n"},
        {AgentDecision::deny, " Use the staging target.\n",
         R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Use the staging target."},)"
         R"("hookEventName":"PermissionRequest"}})"
         "\n"},
        {AgentDecision::terminal, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // A folder for each case gives it its own session id and status, so events and files of
        // the case before cannot be counted here.
        TempDir folder;
        // The delay means the decision is not there at the first look, so the hook has to wait for
        // it.
        StandInApplication app(folder.path(), {.answer = c.decision, .message = c.message, .answerDelay = 0.3});
        ASSERT_TRUE(app.ready());
        HookRun run = runHook(folder, {"--agent-hook", "claude"}, permissionInput(folder));
        EXPECT_EQ(run.result.status, 0);
        EXPECT_EQ(run.result.out, c.out) << rawValue(c.decision);
        EXPECT_LT(run.seconds, 10.0);
        auto events = app.events(1);
        ASSERT_GE(events.size(), 1u);
        EXPECT_TRUE(events[0].waitsForDecision);
        EXPECT_TRUE(events[0].canAlwaysAllow);
        EXPECT_EQ(events[0].toolSummary, "Run make deploy");
        // Asks for a second event and expects the 300 ms to run out with only the first one there.
        EXPECT_EQ(app.events(2, std::chrono::milliseconds(300)).size(), 1u) << "no resolved event after an answer";
        EXPECT_TRUE(test::listFolder(folder / "Agents" / "pending").empty());
        // The decision file has to go as well as the request, or answered requests would pile up
        // in the folder.
        EXPECT_TRUE(test::listFolder(folder / "Agents" / "decisions").empty());
    }
}

TEST_F(AgentHookEndToEnd, NoAnswerWithinTheWaitGoesBackToTheTerminal) {
    StandInApplication app(data.path(), {.waitSeconds = 1});
    HookRun run = runHook(data, {"--agent-hook", "claude"}, permissionInput(data));
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.out, "");
    // The hook may not give up before the second is over; start-up time only adds to the measure.
    EXPECT_GE(run.seconds, 1.0);
    auto events = app.events(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, AgentEventKind::permissionResolved);
    EXPECT_EQ(events[1].requestID, events[0].id);
    EXPECT_EQ(events[1].resolution, AgentDecision::terminal);
    EXPECT_TRUE(test::listFolder(data / "Agents" / "pending").empty());
}

TEST_F(AgentHookEndToEnd, ApplicationQuittingEndsTheWait) {
    StandInApplication app(data.path(), {.waitSeconds = 60, .quitAfterRequest = 0.3});
    HookRun run = runHook(data, {"--agent-hook", "claude"}, permissionInput(data));
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.out, "");
    EXPECT_LT(run.seconds, 10.0);  // about a second after the quit, far below 60 s
    EXPECT_TRUE(test::listFolder(data / "Agents" / "pending").empty());
}

// Covers three ways of having no application: no status file, a status whose process has ended,
// and a status whose pid now belongs to another process.
TEST_F(AgentHookEndToEnd, NobodyListeningMeansNoWaitAndNoSignal) {
    // Listens on the bus without writing a status file, and is connected before the first hook
    // runs, so a signal sent by mistake would be recorded.
    test::NotificationRecorder recorder;
    ASSERT_TRUE(recorder.connected());
    AgentBridgeStore store(data / "Agents");

    // No app.json at all.
    HookRun none = runHook(data, {"--agent-hook", "claude"}, permissionInput(data));
    EXPECT_EQ(none.result.status, 0);
    EXPECT_EQ(none.result.out, "");

    // A stale app.json of a crashed application whose pid is gone.
    pid_t child = ::fork();
    // The child leaves through _exit, so it neither runs the test program's exit handlers nor
    // flushes its copied buffers. The waitpid that follows reaps it; otherwise its pid would live
    // on as a zombie.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(store.saveAppStatus(AgentAppStatus(child, true, 60, Date::now())));
    HookRun dead = runHook(data, {"--agent-hook", "claude"}, permissionInput(data));
    EXPECT_EQ(dead.result.out, "");
    EXPECT_LT(dead.seconds, 10.0);

    // A stale app.json whose pid now belongs to another, later process: this
    // test process stands in for it, with a start time that is not its own.
    auto self = ProcessRecord::read(static_cast<int32_t>(::getpid()));
    ASSERT_TRUE(self);
    // A start time 100 off from the real one makes the recorded process a different one with the
    // same pid.
    ASSERT_TRUE(store.saveAppStatus(AgentAppStatus(::getpid(), true, 60, Date::now(), self->startTime + 100)));
    HookRun reused = runHook(data, {"--agent-hook", "claude"}, permissionInput(data));
    EXPECT_EQ(reused.result.out, "");
    EXPECT_LT(reused.seconds, 10.0);

    std::string session = StandInApplication::sessionFor(data.path());
    for (const auto& n : recorder.settle(std::chrono::milliseconds(300))) {
        // Other programs may use the same bus, so a notification that has no object or does not
        // decode as an event is passed over, and only this test's session counts.
        auto event = n.object ? BrimletIPC::decodeAgentEvent(*n.object) : std::nullopt;
        EXPECT_FALSE(event && event->sessionID == session) << "posted with nobody to receive it";
    }
    // None of the three runs may leave a parked request behind.
    EXPECT_TRUE(test::listFolder(data / "Agents" / "pending").empty());
}

// Input the hook cannot use is no error to the agent: status 0, with nothing on either output.
TEST_F(AgentHookEndToEnd, BadInputIsQuiet) {
    StandInApplication app(data.path(), {});
    // Empty input, plain text, an array, an object with no session, and bytes that can never occur
    // in UTF-8.
    for (const char* input : {"", "not json", "[1,2]", R"({"hook_event_name":"Stop"})", "\xFF\xFE{"}) {
        HookRun run = runHook(data, {"--agent-hook", "claude"}, input);
        EXPECT_EQ(run.result.status, 0) << input;
        EXPECT_EQ(run.result.out, "") << input;
        EXPECT_EQ(run.result.err, "") << input;
    }
    // A good event afterwards arrives alone: the stand-in was listening all along.
    ASSERT_TRUE(app.ready());
    HookRun good = runHook(data, {"--agent-hook", "claude"}, stopInput(data));
    EXPECT_EQ(good.result.status, 0);
    auto events = app.events(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, AgentEventKind::stop);
}

}  // namespace
}  // namespace brimlet

namespace brimlet {
namespace {

// Runs on an empty data folder and outside the fixture, so it is not skipped where there is no
// session bus. LD_DEBUG=libs makes the dynamic loader write its library search to standard error,
// which the checks then read.
TEST(AgentHookProcess, LoadsNoGUILibrary) {
    TempDir data;
    auto run = test::runProcess(BRIMLET_EXECUTABLE, {"--agent-hook", "claude"},
                                R"({"session_id":"s","hook_event_name":"SessionStart"})",
                                {{"BRIMLETBRIMLET_DATA_DIR", data.path().string()}, {"LD_DEBUG", "libs"}});
    EXPECT_EQ(run.status, 0);
    // A wholly static executable has no loader to trace; the sanitizer
    // build's dynamic one must show the loader at work.
    auto ldd = test::runProcess("/usr/bin/ldd", {BRIMLET_EXECUTABLE});
    if (ldd.out.find("statically linked") == std::string::npos) {
        // Without this check an empty trace would pass the searches below and prove nothing.
        EXPECT_NE(run.err.find("libc.so"), std::string::npos) << "the loader's trace is there";
    }
    // Names are given without suffix or version, so libQt also finds libraries whose names go on
    // after it.
    for (const char* gui : {"libQt", "libgtk", "libX11", "libxcb", "libwayland", "libbrimletbrimlet-app"})
        EXPECT_EQ(run.err.find(gui), std::string::npos) << gui;
    // The core, ICU and simdjson are linked in: the loader resolves none of them.
    for (const char* shared : {"libbrimletbrimlet-core", "libicu", "libsimdjson"})
        EXPECT_EQ(run.err.find(shared), std::string::npos) << shared;
}

}  // namespace
}  // namespace brimlet
