/*
 * Drives AgentMonitor with hook events, user answers and changed settings, and checks the bridge
 * files it writes, the sessions and requests it tracks and the effects it sends out. With the
 * shared fixture, time is a clock the test moves by hand and dead processes are those listed in
 * f.dead. The two tests of the connected flag build their own home folder instead and work on real
 * settings files. Work that finishes later, such as file watching and usage reads, is awaited
 * through the event loop with a time limit.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>

#include "AgentsFixture.h"
#include "app/agents/AgentEffects.h"
#include "app/panel/LiveActivityCenter.h"
#include "app/shell/LiveActivityFeeds.h"
#include "core/agents/AgentHookSetup.h"
#include "core/agents/ProcessRecord.h"

namespace brimlet::test {
namespace {

using Kind = AgentEventKind;

TEST(AgentMonitor, StartWritesTheStatusHooksCheckOnceAndRewritesItOnlyWhenTheSettingsChange) {
    AgentsFixture f;
    f.prefs.setAgentWaitSeconds(45);  // set before start: read at start, not waited for
    f.monitor.start();
    auto status = f.monitor.bridgeStore.loadAppStatus();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->pid, ::getpid());
    EXPECT_EQ(status->waitSeconds, 45);
    EXPECT_TRUE(status->approvalsEnabled);
    // A pid can be used again by a later process, so the status also carries the start time, and
    // the two together identify this process.
    auto self = ProcessRecord::read(::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(status->processStartTime, self->startTime);
    EXPECT_EQ(f.scriptWrites, 1);
    EXPECT_TRUE(f.monitor.isConnected());

    // The clock moves on so that a second write would carry another updatedAt. Pending events are
    // run before the comparison, to give a queued rewrite its chance to show up.
    f.clock = f.clock.adding(10);
    f.monitor.start();  // a second start does nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(f.monitor.bridgeStore.loadAppStatus()->updatedAt, status->updatedAt);
    EXPECT_EQ(f.scriptWrites, 1);

    f.prefs.setAgentWaitSeconds(300);
    f.prefs.setAgentApprovals(false);
    // Both settings changed before the event loop ran again, so the status that carries the 300
    // seconds must already have approvals off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.monitor.bridgeStore.loadAppStatus()->waitSeconds == 300; }, 5000));
    EXPECT_FALSE(f.monitor.bridgeStore.loadAppStatus()->approvalsEnabled);

    // Shutting down removes the status file, so hooks find no status of a running application, and
    // it stops the ticker.
    f.monitor.shutDown();
    EXPECT_FALSE(f.monitor.bridgeStore.loadAppStatus());
    EXPECT_FALSE(f.monitor.ticker.isRunning());
}

TEST(AgentMonitor, ParkedRequestsOfLivingHooksComeBackAndTheOthersAreDeleted) {
    AgentsFixture f;
    // Four requests are parked before the start, and one may survive: the hook of the second is
    // dead, the third names no process, and the fourth names pid 0, which must not pass for a
    // living hook although it isn't listed as dead.
    f.dead = {4242};
    AgentEvent living = f.request("a");
    AgentEvent gone = f.request("b", "Run rm", 4242);
    AgentEvent noHook = f.request("c");
    noHook.bridgePID.reset();
    AgentEvent zero = f.request("d", "Run ls", 0);
    for (const AgentEvent& e : {living, gone, noHook, zero}) ASSERT_TRUE(f.monitor.bridgeStore.writePending(e));
    f.monitor.start();

    ASSERT_EQ(f.monitor.tracker().approvals.size(), 1u);
    EXPECT_EQ(f.monitor.tracker().approvals[0].id, living.id);
    // A restored request is announced with the same effect as a new one, so it reaches the user
    // again after a restart.
    ASSERT_FALSE(f.effects.empty());
    ASSERT_TRUE(f.effects.back().as<AgentEffect::ApprovalRequested>());
    EXPECT_EQ(f.effects.back().as<AgentEffect::ApprovalRequested>()->approval.id, living.id);
    auto left = f.monitor.bridgeStore.loadPending();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, living.id);
}

TEST(AgentMonitor, AnAnswerWritesTheDecisionAndClearsTheRequestOnce) {
    AgentsFixture f;
    AgentEvent request = f.request("a");
    f.monitor.handle(request);
    ASSERT_EQ(f.monitor.tracker().approvals.size(), 1u);
    f.effects.clear();

    // An id that is not pending must leave no decision file behind, as no hook would be waiting
    // for it.
    f.monitor.decide("not-pending", AgentDecision::allow);
    EXPECT_TRUE(f.effects.empty());
    EXPECT_TRUE(test::listFolder(f.agentsFolder() / "decisions").empty());

    f.monitor.decide(request.id, AgentDecision::allowAlways);
    // Taking the decision also removes it. That is why the second take below, after the late deny,
    // proves that no new decision was written.
    auto decision = f.monitor.bridgeStore.takeDecision(request.id);
    ASSERT_TRUE(decision);
    EXPECT_EQ(decision->decision, AgentDecision::allowAlways);
    EXPECT_TRUE(f.monitor.tracker().approvals.empty());
    ASSERT_EQ(f.effects.size(), 1u);
    EXPECT_EQ(f.effects[0], AgentEffect::approvalCleared(request.id));

    f.monitor.decide(request.id, AgentDecision::deny);  // answered already
    EXPECT_FALSE(f.monitor.bridgeStore.takeDecision(request.id));
    EXPECT_EQ(f.effects.size(), 1u);
}

TEST(AgentMonitor, TheTickDropsRequestsOfDeadHooksAndPrunesOldSessions) {
    AgentsFixture f;
    AgentEvent orphan = f.request("a", "Run a", 5151);
    AgentEvent waiting = f.request("b", "Run b");
    // This session ended 1000 seconds before the fixture's clock, long enough ago for the tick to
    // prune it.
    AgentEvent old = f.event("c", Kind::sessionEnd, 1000);
    for (const AgentEvent& e : {orphan, waiting, old}) f.monitor.handle(e);
    f.effects.clear();
    // The process dies only after its request was accepted, so it is the tick that has to notice.
    f.dead = {5151};
    f.monitor.tick();
    ASSERT_EQ(f.effects.size(), 1u);
    EXPECT_EQ(f.effects[0], AgentEffect::approvalCleared(orphan.id));
    ASSERT_EQ(f.monitor.tracker().approvals.size(), 1u);
    EXPECT_EQ(f.monitor.tracker().approvals[0].id, waiting.id);
    EXPECT_FALSE(f.monitor.tracker().sessions.contains("c"));
    // The orphan's request is dropped without a decision, since its hook is no longer there to
    // read one.
    EXPECT_TRUE(test::listFolder(f.agentsFolder() / "decisions").empty());
}

TEST(AgentMonitor, DismissingASessionLetsItsWaitingHooksAskInTheTerminal) {
    AgentsFixture f;
    AgentEvent first = f.request("a", "Run one");
    AgentEvent second = f.request("a", "Run two");
    f.monitor.handle(first);
    f.monitor.handle(second);
    f.effects.clear();
    f.monitor.dismiss("a");
    // Both hooks are still waiting, so both need an answer of their own; "terminal" sends the
    // question back to where the agent runs. The effects must then clear the requests in the order
    // they arrived.
    for (const AgentEvent& e : {first, second}) {
        auto decision = f.monitor.bridgeStore.takeDecision(e.id);
        ASSERT_TRUE(decision);
        EXPECT_EQ(decision->decision, AgentDecision::terminal);
    }
    EXPECT_EQ(f.effects, (std::vector<AgentEffect>{AgentEffect::approvalCleared(first.id),
                                                   AgentEffect::approvalCleared(second.id)}));
    EXPECT_TRUE(f.monitor.tracker().sessions.empty());
}

TEST(AgentMonitor, ClearFinishedKeepsSessionsThatStillWork) {
    AgentsFixture f;
    f.monitor.handle(f.event("working", Kind::prompt));
    f.monitor.handle(f.event("idle", Kind::prompt));
    f.monitor.handle(f.event("idle", Kind::stop));
    f.monitor.handle(f.event("ended", Kind::sessionEnd));
    f.monitor.handle(f.request("waiting"));
    // This session has had no prompt, but a permission notification marks it as needing the user,
    // which must protect it just as work in progress does.
    AgentEvent attention = f.event("attention", Kind::notification);
    attention.message = "Claude needs your permission";
    attention.notificationType = "permission_prompt";
    f.monitor.handle(attention);
    f.monitor.clearFinished();
    std::vector<std::string> left;
    for (const auto& [id, session] : f.monitor.tracker().sessions) left.push_back(id);
    // Gone are "idle", whose turn stopped, and "ended". The remaining ids come in alphabetical
    // order, not in the order their events were handled.
    EXPECT_EQ(left, (std::vector<std::string>{"attention", "waiting", "working"}));
}

TEST(AgentMonitor, TheTickRunsOnlyWhileThereAreSessions) {
    AgentsFixture f;
    f.monitor.start();
    EXPECT_FALSE(f.monitor.ticker.isRunning()) << "nothing to prune: the idle application is not woken";
    f.monitor.handle(f.event("working", Kind::prompt));
    EXPECT_TRUE(f.monitor.ticker.isRunning());
    // An ended session stays tracked until it is pruned or cleared. Clearing it here empties the
    // tracker without waiting for a tick, and the ticker must stop with the last session.
    f.monitor.handle(f.event("working", Kind::sessionEnd));
    f.monitor.clearFinished();
    ASSERT_TRUE(f.monitor.tracker().sessions.empty());
    EXPECT_FALSE(f.monitor.ticker.isRunning());
}

// Connecting through the installer, by hand, or installing the agent after
// the application started: the flag follows each without a restart.
TEST(AgentMonitor, TheConnectedFlagFollowsTheInstallerAndTheSettingsFiles) {
    TempDir home;
    // Both variables are set before the monitor exists and restored after it is gone, so the
    // installer and the monitor work in the temporary home for the whole test.
    ScopedEnv homeVariable("HOME", home.path().string());
    ScopedEnv dataVariable("BRIMLETBRIMLET_DATA_DIR", (home.path() / "data").string());
    std::shared_ptr<MemoryDefaultsStore> store = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{store};
    // One agent's folder exists before the start and the other's does not, which covers both ways
    // of watching.
    std::filesystem::create_directories(home.path() / ".codex");
    AgentMonitor monitor(prefs, home.path() / "data");
    QSignalSpy changes(&monitor, &AgentMonitor::connectedChanged);
    monitor.start();
    EXPECT_FALSE(monitor.isConnected());
    auto waitFor = [&](bool connected) {
        return QTest::qWaitFor([&] { return monitor.isConnected() == connected; }, 20000);
    };

    // The installer, and the caller's refresh after it.
    ASSERT_TRUE(AgentHookSetup::connect(AgentKind::codex, "/usr/bin/true"));
    // The refresh takes effect at once: the flag is checked without running the event loop, so a
    // file notice can't be what set it.
    monitor.refreshConnected();
    EXPECT_TRUE(monitor.isConnected());
    ASSERT_TRUE(AgentHookSetup::disconnect(AgentKind::codex));
    ASSERT_TRUE(waitFor(false)) << "a rewrite of the settings file is seen without a refresh";

    // Claude installed after start: its folder did not exist, its parent was watched.
    ASSERT_TRUE(AgentHookSetup::connect(AgentKind::claude, "/usr/bin/true"));
    ASSERT_TRUE(waitFor(true));
    // Removed by hand: the entry goes from a file of a folder that now is watched itself.
    writeFile(home.path() / ".claude" / "settings.json.new", "{}\n");
    // The new text is written beside the file and renamed over it, the way many editors save, so
    // the folder changes and not the old file's contents.
    std::filesystem::rename(home.path() / ".claude" / "settings.json.new", home.path() / ".claude" / "settings.json");
    ASSERT_TRUE(waitFor(false));
    // Two agents were each connected and disconnected once, which makes four changes. A higher
    // count would mean a signal without a change of the flag.
    EXPECT_EQ(changes.count(), 4);
}

// Settings kept in a dotfiles folder and linked into place: edits made where
// the link leads, by rename or in place, are seen without a refresh.
TEST(AgentMonitor, ALinkedSettingsFileEditedByHandIsNoticed) {
    TempDir home;
    ScopedEnv homeVariable("HOME", home.path().string());
    ScopedEnv dataVariable("BRIMLETBRIMLET_DATA_DIR", (home.path() / "data").string());
    std::filesystem::create_directories(home.path() / "dotfiles" / "claude");
    std::filesystem::create_directories(home.path() / ".claude");
    std::filesystem::path real = home.path() / "dotfiles" / "claude" / "settings.json";
    writeFile(real, "{}\n");
    std::filesystem::create_symlink(real, home.path() / ".claude" / "settings.json");
    std::shared_ptr<MemoryDefaultsStore> store = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{store};
    AgentMonitor monitor(prefs, home.path() / "data");
    monitor.start();
    ASSERT_FALSE(monitor.isConnected());
    auto waitFor = [&](bool connected) {
        return QTest::qWaitFor([&] { return monitor.isConnected() == connected; }, 20000);
    };
    // The entries as the installer writes them, put in by hand.
    ASSERT_TRUE(AgentHookSetup::connect(AgentKind::claude, "/usr/bin/true"));
    // The installer's own output is kept as the text for the later hand edit, so the test need not
    // know the format of the entries.
    std::string connected = readFile(real);
    ASSERT_TRUE(std::filesystem::is_symlink(home.path() / ".claude" / "settings.json")) << "the link stays a link";
    ASSERT_TRUE(AgentHookSetup::disconnect(AgentKind::claude));
    ASSERT_TRUE(waitFor(false));

    // The rename puts a new file under the name, whereas the write further down keeps the file and
    // changes its contents. The two reach a file watch differently, so both are tried, in the
    // folder the link leads to.
    writeFile(real.string() + ".new", connected);
    std::filesystem::rename(real.string() + ".new", real);
    EXPECT_TRUE(waitFor(true)) << "replaced where the link leads";
    {
        // The inner block closes the stream, so the text is on its way to the file before the wait
        // begins.
        std::ofstream inPlace(real, std::ios::trunc);
        inPlace << "{}\n";
    }
    EXPECT_TRUE(waitFor(false)) << "written in place";
}

TEST(AgentMonitor, UsageIsReadAtOnceOnStopsAndAtMostEveryFourSecondsOtherwise) {
    AgentsFixture f;
    QSignalSpy reads(&f.monitor, &AgentMonitor::usageRead);
    auto withTranscript = [&](AgentEvent e) {
        // This test writes no transcript at the path. It counts finished reads, not what they
        // found.
        e.transcriptPath = (f.data.path() / "transcript.jsonl").string();
        return e;
    };
    f.monitor.handle(withTranscript(f.event("a", Kind::stop)));
    f.monitor.handle(withTranscript(f.event("a", Kind::stop)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads.count() == 2; }, 5000));
    f.monitor.handle(withTranscript(f.event("a", Kind::prompt)));  // within 4 s of the last read
    // The expected count is three: two for the stops, although no time passed between them, none
    // for the first prompt, and one for the second, as exactly four seconds are enough.
    f.clock = f.clock.adding(4);
    f.monitor.handle(withTranscript(f.event("a", Kind::prompt)));
    f.monitor.handle(withTranscript(f.event("a", Kind::toolStart)));  // never reads
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads.count() == 3; }, 5000));
    // A surplus read would finish late, so a short wait gives it time to be counted before the
    // final check.
    QTest::qWait(100);
    EXPECT_EQ(reads.count(), 3);
}

TEST(AgentMonitor, UsageFromATranscriptReachesTheSession) {
    AgentsFixture f;
    std::filesystem::path transcript = f.data.path() / "t.jsonl";
    test::writeFile(transcript, R"({"type":"assistant","message":{"usage":{"input_tokens":10,"output_tokens":1200,)"
                                R"("cache_read_input_tokens":0,"cache_creation_input_tokens":0}}})"
                                "\n");
    // The start of a session is enough to read usage. The session exists as soon as the event is
    // handled, but its usage arrives later, hence the wait.
    AgentEvent start = f.event("a", Kind::sessionStart);
    start.transcriptPath = transcript.string();
    f.monitor.handle(start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.monitor.tracker().sessions.at("a").usage.has_value(); }, 5000));
    EXPECT_EQ(f.monitor.tracker().sessions.at("a").usage->outputTokens, 1200);
}

TEST(AgentMonitor, AReplyMessageStaysSixSecondsUnlessANewerOneReplacesIt) {
    AgentsFixture f;
    f.monitor.handle(f.event("a", Kind::prompt));
    f.monitor.handle(f.event("b", Kind::prompt));
    int replies = 0;
    f.monitor.replier = [&](const std::string& text, const std::optional<AgentTerminal>&) {
        // The running number makes every message different, so the newer text for "a" can't be
        // mistaken for the first.
        ++replies;
        return AgentMonitor::ReplyResult::copied("your terminal " + std::to_string(replies) + " " + text);
    };
    f.monitor.reply("a", "first");
    f.monitor.reply("b", "other");
    // These are real seconds, as the fixture's clock is not moved. The messages for "a" and "b"
    // start at 0 and the newer one for "a" at 3, so "b" goes at about 6 and "a" at about 9. When
    // "b" is gone, the timer of the first message for "a" is due too and must not remove its
    // successor.
    QTest::qWait(3000);
    f.monitor.reply("a", "second");
    std::string newer = f.monitor.replyResults().at("a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.monitor.replyResults().contains("b"); }, 10000));
    // The first message's time is over, but the newer one stays its own six seconds.
    ASSERT_TRUE(f.monitor.replyResults().contains("a"));
    EXPECT_EQ(f.monitor.replyResults().at("a"), newer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.monitor.replyResults().empty(); }, 10000));
}

TEST(AgentMonitor, TheClosedShapeFollowsRequestsAndWorkingSessions) {
    AgentsFixture f;
    LiveActivityCenter live(f.prefs);
    LiveActivityFeeds::connectAgents(live, f.monitor);
    f.monitor.handle(f.event("a", Kind::prompt, 30));
    // The working time counts from the prompt, 30 seconds before the fixture's clock, and not from
    // the moment the event was handled.
    EXPECT_EQ(live.state().agentWorkingSince, f.clock.adding(-30));
    AgentEvent request = f.request("b");
    f.monitor.handle(request);
    // No event loop runs between the calls and the checks, so the feed has to update the live
    // state while the monitor handles the request or the answer.
    EXPECT_EQ(live.state().pendingApprovals, 1);
    f.monitor.decide(request.id, AgentDecision::allow);
    EXPECT_EQ(live.state().pendingApprovals, 0);
}

}  // namespace
}  // namespace brimlet::test
