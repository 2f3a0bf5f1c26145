/*
 * Drives AgentHookBridge::handle along the whole path of a hook call: read the application's
 * status, post an event, and for a permission request park it in the store and poll for a
 * decision. HookHarness pairs a real AgentBridgeStore in a temporary folder with a fake clock,
 * tty, process check and bus, so a wait of minutes takes no real time. The clock moves only when
 * the bridge sleeps, and onSleep runs after each such step; there the tests answer, change the
 * status or end the application. Unless writeStatus comes before handle, the bridge finds no
 * application and posts nothing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/agents/AgentHookBridge.h"
#include "core/agents/AgentHookOutput.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

using test::TempDir;

// The pid that writeStatus records and the only one the fake process table knows; it differs from
// the bridge's own 4242.
constexpr int32_t kAppPID = 777;
const Date kStart = Date::fromSecondsSince1970(1750000000);

// Carries two suggestions, so the "always" reply can be checked to return the whole list in its
// order.
const char* kPermissionInput =
    R"({"session_id":"s1","hook_event_name":"PermissionRequest","cwd":"/home/u/site","tool_name":"Bash",)"
    R"("tool_input":{"command":"rm -rf build"},"permission_suggestions":[{"type":"addRules","rules":[{"toolName":"Bash"}]},)"
    R"({"type":"setMode","mode":"acceptEdits"}]})";

// A hook bridge over a real bridge folder with a fake clock, process table and bus.
struct HookHarness {
    // Must stay above store: members are initialised in the order they are declared, and the
    // store's path is built from this folder.
    TempDir data;
    AgentBridgeStore store{data / "Agents"};
    Date clock = kStart;
    std::vector<AgentEvent> posted;
    int ttyCaptures = 0;
    bool appAlive = true;
    int sleeps = 0;
    // Runs after the clock has advanced, so elapsed() already includes the current sleep.
    std::function<void(HookHarness&)> onSleep;

    // Each call builds a new bridge, but its callbacks point back into this harness, so the bridge
    // must not outlive it and the recorded events and the clock carry over from one call to the
    // next.
    AgentHookBridge bridge(AgentKind agent = AgentKind::claude) {
        return AgentHookBridge{
            .agent = agent,
            .store = store,
            .environment = {{"TERM_PROGRAM", "tmux"}},
            .pid = 4242,
            .captureTTY =
                [this] {
                    ++ttyCaptures;
                    return std::optional<std::string>("/dev/pts/5");
                },
            .isAlive = [this](int32_t pid, std::optional<uint64_t>) { return appAlive && pid == kAppPID; },
            .post = [this](const AgentEvent& e) { posted.push_back(e); },
            .now = [this] { return clock; },
            .sleep =
                [this](double seconds) {
                    ++sleeps;
                    clock = clock.adding(seconds);
                    if (onSleep) onSleep(*this);
                },
        };
    }

    // Returns void because gtest's ASSERT macros leave the function with a bare return; a failure
    // here ends this method, not the test that called it.
    void writeStatus(bool approvals = true, double wait = 120) {
        ASSERT_TRUE(store.saveAppStatus(AgentAppStatus(kAppPID, approvals, wait, clock)));
    }
    double elapsed() const { return clock.secondsSince(kStart); }
    bool hasPendingFiles() const { return !store.loadPending().empty(); }
    // Answers the first parked request once the fake clock passes `after` seconds.
    void answerAfter(double after, AgentDecision decision, std::optional<std::string> message = std::nullopt) {
        // Captures by value, since answerAfter has long returned when the bridge first sleeps.
        onSleep = [after, decision, message](HookHarness& h) {
            if (h.elapsed() < after) return;
            auto pending = h.store.loadPending();
            // Nothing is parked yet, so the callback stays in place and tries again at the next
            // sleep.
            if (pending.empty()) return;
            ASSERT_TRUE(h.store.writeDecision(AgentDecisionRecord(pending[0].id, decision, message, h.clock)));
            h.onSleep = nullptr;
        };
    }
};

TEST(AgentHookBridge, SaysAndPostsNothingWithoutALiveApplication) {
    HookHarness h;
    const char* stop = R"({"session_id":"s","hook_event_name":"Stop"})";
    // No status has been written yet. From the next line on it exists, so the three calls that
    // follow fail on their input alone.
    EXPECT_FALSE(h.bridge().handle(stop));  // no app.json
    h.writeStatus();
    EXPECT_FALSE(h.bridge().handle(""));
    EXPECT_FALSE(h.bridge().handle("not json"));
    EXPECT_FALSE(h.bridge().handle(R"({"hook_event_name":"Stop"})"));  // no session
    // The status file is still there, but its process is gone, which counts the same as no
    // application.
    h.appAlive = false;
    EXPECT_FALSE(h.bridge().handle(stop));
    EXPECT_TRUE(h.posted.empty());
}

// Events that need no decision are posted and handle returns at once, without a reply and without
// a sleep.
TEST(AgentHookBridge, ReportsOtherEventsWithoutWaiting) {
    HookHarness h;
    h.writeStatus();
    EXPECT_FALSE(h.bridge(AgentKind::codex).handle(R"({"session_id":"s","hook_event_name":"Stop","cwd":"/p"})"));
    EXPECT_FALSE(h.bridge().handle(R"({"session_id":"s","hook_event_name":"PreToolUse","tool_name":"Read"})"));
    ASSERT_EQ(h.posted.size(), 2u);
    EXPECT_EQ(h.posted[0].agent, AgentKind::codex);
    EXPECT_EQ(h.posted[0].kind, AgentEventKind::stop);
    EXPECT_EQ(h.posted[0].bridgePID, 4242);
    EXPECT_EQ(h.posted[0].id.size(), 36u);
    EXPECT_EQ(h.posted[0].date, kStart);
    ASSERT_TRUE(h.posted[0].terminal);
    EXPECT_EQ(h.posted[0].terminal->tty, "/dev/pts/5");
    // Comes from the environment map given to the bridge, not from that of the test process.
    EXPECT_EQ(h.posted[0].terminal->program, "tmux");
    EXPECT_FALSE(h.posted[1].terminal);  // tool calls do not walk the process table
    EXPECT_EQ(h.ttyCaptures, 1);
    EXPECT_EQ(h.sleeps, 0);
}

// Approvals off, a zero wait and a negative wait all mean nobody will answer. The event is still
// posted, but marked as not waiting, and the pending folder is not even created.
TEST(AgentHookBridge, PermissionRequestIsNotParkedWhenTheAppWillNotAnswer) {
    for (auto [approvals, wait] : {std::pair{false, 120.0}, std::pair{true, 0.0}, std::pair{true, -4.0}}) {
        HookHarness h;
        h.writeStatus(approvals, wait);
        EXPECT_FALSE(h.bridge().handle(kPermissionInput));
        ASSERT_EQ(h.posted.size(), 1u);
        EXPECT_FALSE(h.posted[0].waitsForDecision);
        EXPECT_FALSE(std::filesystem::exists(h.data / "Agents" / "pending"));
        EXPECT_EQ(h.sleeps, 0);
    }
}

TEST(AgentHookBridge, DecisionsBecomeTheAgentsReply) {
    struct Case {
        const char* name;
        AgentKind agent;
        AgentDecision decision;
        std::optional<std::string> message;
        const char* input;
        // No reply means the hook prints nothing and the agent asks in its own terminal.
        std::optional<std::string> reply;
    };
    // Replies are compared as text, so key order matters: keys come out sorted, and a suggestion
    // sent with "type" first returns with "rules" or "mode" ahead of it.
    const std::string allow =
        R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})";
    const char* emptySuggestions =
        R"({"session_id":"s1","hook_event_name":"PermissionRequest","permission_suggestions":[]})";
    // A message counts only for deny, where it is trimmed and a blank one gives way to a default
    // text. "Always" shrinks to a plain allow when there are no suggestions or the agent is codex.
    const Case cases[] = {
        {"allow", AgentKind::claude, AgentDecision::allow, "ignored", kPermissionInput, allow},
        {"always, claude", AgentKind::claude, AgentDecision::allowAlways, std::nullopt, kPermissionInput,
         R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedPermissions":[{"rules":[{"toolName":"Bash"}],)"
         R"("type":"addRules"},{"mode":"acceptEdits","type":"setMode"}]},"hookEventName":"PermissionRequest"}})"},
        {"always, no suggestions", AgentKind::claude, AgentDecision::allowAlways, std::nullopt, emptySuggestions,
         allow},
        {"always, codex", AgentKind::codex, AgentDecision::allowAlways, std::nullopt, kPermissionInput, allow},
        {"deny with a reason", AgentKind::claude, AgentDecision::deny, " not now\n", kPermissionInput,
         R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"not now"},"hookEventName":"PermissionRequest"}})"},
        {"deny, blank reason", AgentKind::codex, AgentDecision::deny, "   ", kPermissionInput,
         R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"The user denied this from BrimletBrimlet."},)"
         R"("hookEventName":"PermissionRequest"}})"},
        {"terminal", AgentKind::claude, AgentDecision::terminal, std::nullopt, kPermissionInput, std::nullopt},
    };
    for (const Case& c : cases) {
        HookHarness h;
        h.writeStatus();
        bool parkedWhileWaiting = false;
        // With polls of 0.1 s the answer is written in the fourth sleep, at about 0.4 s, so the
        // request sits parked for several polls first.
        h.answerAfter(0.35, c.decision, c.message);
        auto answer = h.onSleep;
        // Wraps the callback that answerAfter installed and looks at the folder before answering,
        // so the flag shows the request was parked during the wait.
        h.onSleep = [&](HookHarness& self) {
            parkedWhileWaiting = parkedWhileWaiting || self.hasPendingFiles();
            if (answer) answer(self);
        };
        EXPECT_EQ(h.bridge(c.agent).handle(c.input), c.reply) << c.name;
        EXPECT_TRUE(parkedWhileWaiting) << c.name;
        EXPECT_FALSE(h.hasPendingFiles()) << c.name;
        ASSERT_EQ(h.posted.size(), 1u) << c.name;  // no resolved event after an answer
        EXPECT_TRUE(h.posted[0].waitsForDecision);
        EXPECT_LT(h.elapsed(), 1.0) << c.name;
    }
}

TEST(AgentHookBridge, NoAnswerInTimeHandsTheRequestBackToTheTerminal) {
    HookHarness h;
    h.writeStatus(true, 3);
    EXPECT_FALSE(h.bridge().handle(kPermissionInput));
    // The slack leaves room for one poll of 0.1 s past the deadline.
    EXPECT_NEAR(h.elapsed(), 3.0, 0.15);
    ASSERT_EQ(h.posted.size(), 2u);
    const AgentEvent& resolved = h.posted[1];
    EXPECT_EQ(resolved.kind, AgentEventKind::permissionResolved);
    // The second event names the first, so a receiver knows which request to take down.
    EXPECT_EQ(resolved.requestID, h.posted[0].id);
    EXPECT_EQ(resolved.resolution, AgentDecision::terminal);
    EXPECT_EQ(resolved.sessionID, "s1");
    EXPECT_FALSE(h.hasPendingFiles());
}

// In steps of 0.1 s the answer lands in the sleep that ends at about 1.0 s, the deadline itself.
// It is taken only if the bridge looks for a decision before giving up.
TEST(AgentHookBridge, DecisionJustBeforeTheDeadlineIsStillTaken) {
    HookHarness h;
    h.writeStatus(true, 1);
    h.onSleep = [](HookHarness& self) {
        if (self.elapsed() < 0.95) return;
        auto pending = self.store.loadPending();
        ASSERT_FALSE(pending.empty());
        ASSERT_TRUE(self.store.writeDecision(AgentDecisionRecord(pending[0].id, AgentDecision::allow, {}, self.clock)));
        self.onSleep = nullptr;
    };
    EXPECT_TRUE(h.bridge().handle(kPermissionInput));
    EXPECT_EQ(h.posted.size(), 1u);
}

// A wait of 120 s must end early once nobody can answer, with the same clean-up and resolved event
// as a timeout.
TEST(AgentHookBridge, StopsWaitingWhenTheAppGoesAway) {
    struct Case {
        const char* name;
        std::function<void(HookHarness&)> change;
    };
    const Case cases[] = {
        {"app quit", [](HookHarness& h) { h.store.removeAppStatus(); }},
        {"app died", [](HookHarness& h) { h.appAlive = false; }},
        {"approvals off", [](HookHarness& h) { h.writeStatus(false, 120); }},
    };
    for (const Case& c : cases) {
        HookHarness h;
        h.writeStatus(true, 120);
        h.onSleep = [&](HookHarness& self) {
            if (self.elapsed() >= 2.0) {
                c.change(self);
                self.onSleep = nullptr;
            }
        };
        EXPECT_FALSE(h.bridge().handle(kPermissionInput)) << c.name;
        // The change comes at 2.0 s and the status is reread once a second, so it is noticed by
        // about 3.0 s, plus a poll or two.
        EXPECT_LT(h.elapsed(), 3.2) << c.name;  // about a second after the change, not 120 s
        ASSERT_EQ(h.posted.size(), 2u) << c.name;
        EXPECT_EQ(h.posted[1].kind, AgentEventKind::permissionResolved);
        EXPECT_FALSE(h.hasPendingFiles());
    }
}

// The status is reread during the wait to see whether the application is still there, but a new
// wait time in it does not move the deadline: raised from 2 s to 600 s at 0.5 s, the wait still
// ends at 2 s.
TEST(AgentHookBridge, TheWaitIsFixedAtItsStartAndBoundedByTheAgentsTimeout) {
    HookHarness raised;
    raised.writeStatus(true, 2);
    raised.onSleep = [](HookHarness& h) {
        if (h.elapsed() >= 0.5) {
            h.writeStatus(true, 600);
            h.onSleep = nullptr;
        }
    };
    raised.bridge().handle(kPermissionInput);
    EXPECT_NEAR(raised.elapsed(), 2.0, 0.15);

    // A stale or edited app.json asking for hours must not outlast the agent's
    // 660-second limit on the hook.
    for (double wait : {100000.0, std::numeric_limits<double>::max()}) {
        HookHarness huge;
        huge.writeStatus(true, wait);
        huge.bridge().handle(kPermissionInput);
        EXPECT_LE(huge.elapsed(), AgentHookBridge::longestWait() + 0.2);
        // Leaves more than five seconds between the longest wait and the agent's limit, for the
        // hook to clean up and exit.
        EXPECT_LT(AgentHookBridge::longestWait(), 660.0 - 5.0);
        EXPECT_EQ(huge.posted.size(), 2u);
    }
}

TEST(AgentHookBridge, RereadsAppStatusAtMostOncePerSecond) {
    HookHarness h;
    h.writeStatus(true, 30);
    h.onSleep = [](HookHarness& self) {
        if (self.elapsed() >= 0.15) {
            self.store.removeAppStatus();
            self.onSleep = nullptr;
        }
    };
    h.bridge().handle(kPermissionInput);
    // Polls every 0.1 s keep going until the status is due again at 1 s.
    EXPECT_GE(h.elapsed(), 1.0);
    EXPECT_LE(h.elapsed(), 1.25);
    // Ten polls of 0.1 s fill the second; nine allows for rounding in the clock's sums.
    EXPECT_GE(h.sleeps, 9);
}

TEST(AgentHookBridge, UnwritablePendingFolderMeansNoWait) {
    HookHarness h;
    h.writeStatus();
    // With a plain file in the folder's place the request cannot be saved, and without a saved
    // request no decision could ever arrive.
    test::writeFile(h.data / "Agents" / "pending", "a file where the folder should be");
    EXPECT_FALSE(h.bridge().handle(kPermissionInput));
    ASSERT_EQ(h.posted.size(), 1u);
    // The event tells the truth about the failed save, so parking has to be tried before the event
    // is posted.
    EXPECT_FALSE(h.posted[0].waitsForDecision);
    EXPECT_EQ(h.sleeps, 0);
}

}  // namespace
}  // namespace brimlet
