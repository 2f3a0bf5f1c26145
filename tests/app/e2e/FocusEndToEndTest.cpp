// The built application under Xvfb and the private bus, driven by the
// command line as a user would.
#include <gtest/gtest.h>
#include <signal.h>

#include <QTest>

#include "core/agents/AgentBridgeStore.h"
#include "core/focus/FocusSession.h"
#include "core/focus/FocusStatus.h"
#include "core/focus/FocusTimerEngine.h"
#include "core/settings/DefaultsStore.h"
#include "core/storage/BrimletDataStore.h"
#include "support/RunningAppFixture.h"

namespace brimlet::test {
namespace {

using Phase = FocusTimerEngine::Phase;

struct RunningApp : RunningAppFixture {
    std::optional<FocusTimerEngine> storedEngine() {
        JSONDefaultsStore defaults(defaultsFile);
        return FocusTimerEngine::load(defaults);
    }
};

TEST_F(RunningApp, FocusFromTheCommandLineStartsTheTimerAndAcknowledgesTheCommand) {
    launch();
    NotificationRecorder recorder;
    ASSERT_TRUE(recorder.connected());
    ASSERT_EQ(cli({"--focus", "1"}).status, 0);
    const auto& posted = recorder.waitFor(1);
    ASSERT_EQ(posted.size(), 1u);
    auto command = BrimletCommand::decode(posted[0].object.value_or(""));
    ASSERT_TRUE(command);

    ASSERT_TRUE(waitUntil([&] {
        auto status = store.loadFocusStatus();
        return status && status->lastHandledCommandID == command->id;
    })) << app->log();
    FocusStatus status = *store.loadFocusStatus();
    EXPECT_EQ(status.phase, Phase::running);
    EXPECT_EQ(status.target, 60);
    EXPECT_EQ(app->stop(SIGTERM), 0);
}

TEST_F(RunningApp, StopFocusRecordsTheSessionRestoredAtLaunch) {
    // A countdown that has run 40 s when the application starts.
    FocusTimerEngine engine;
    engine.start(FocusMode::countdown, 1500, std::string_view("Draft"), Date::now().adding(-40));
    {
        JSONDefaultsStore defaults(defaultsFile);
        engine.save(defaults);
    }
    launch();
    EXPECT_EQ(store.loadFocusStatus()->phase, Phase::running);
    ASSERT_EQ(cli({"--stop-focus"}).status, 0);
    ASSERT_TRUE(waitUntil([&] {
        return !store.loadFocusSessions().empty() && store.loadFocusStatus()->phase == Phase::idle;
    })) << app->log();
    auto sessions = store.loadFocusSessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_GE(sessions[0].duration, 40);
    EXPECT_FALSE(sessions[0].completed);
    EXPECT_EQ(sessions[0].label, "Draft");
    // The status file is written just after the sessions file.
    EXPECT_TRUE(waitUntil([&] { return store.loadFocusStatus()->phase == Phase::idle; })) << app->log();
    EXPECT_EQ(app->stop(SIGTERM), 0);
}

TEST_F(RunningApp, ACountdownThatRanOutWhileClosedIsRecordedOnceAndNeverCrashesALaunch) {
    // A one-minute countdown started five minutes ago: the launch finishes it,
    // with its completion sound, whatever sound back end the machine has.
    FocusTimerEngine engine;
    engine.start(FocusMode::countdown, 60, std::string_view("Essay"), Date::now().adding(-300));
    auto storeEngine = [&] {
        JSONDefaultsStore defaults(defaultsFile);
        engine.save(defaults);
    };
    storeEngine();
    for (int launchCount = 0; launchCount < 3; ++launchCount) {
        std::filesystem::remove(home / "data/focus-status.json");
        launch();
        ASSERT_TRUE(waitUntil([&] { return store.loadFocusStatus()->phase == Phase::idle; })) << app->log();
        auto sessions = store.loadFocusSessions();
        ASSERT_EQ(sessions.size(), 1u) << "launch " << launchCount << ": " << app->log();
        EXPECT_TRUE(sessions[0].completed);
        EXPECT_EQ(sessions[0].label, "Essay");
        // Still up after the completion's sound, notification and peek.
        ASSERT_TRUE(cli({"--toggle"}).status == 0);
        EXPECT_TRUE(app->running()) << app->log();
        EXPECT_EQ(app->stop(SIGTERM), 0) << app->log();
        EXPECT_EQ(storedEngine()->phase, Phase::idle);
        // The last launch also meets the state a crash between recording the
        // session and saving the timer would leave.
        if (launchCount == 1) storeEngine();
    }
}

TEST_F(RunningApp, TerminationSignalsRunTheShutDown) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        std::filesystem::remove(defaultsFile);
        std::filesystem::remove(home / "data/focus-status.json");
        launch();
        ASSERT_EQ(cli({"--focus", "5"}).status, 0);
        ASSERT_TRUE(waitUntil([&] { return store.loadFocusStatus()->phase == Phase::running; })) << app->log();
        std::filesystem::remove(home / "data/focus-status.json");
        // A status left for hook processes, as the agent monitor writes it.
        AgentBridgeStore bridge(home / "data" / AgentBridgeStore::folderName);
        AgentAppStatus agentStatus;
        agentStatus.pid = 4242;
        agentStatus.updatedAt = Date::now();
        ASSERT_TRUE(bridge.saveAppStatus(agentStatus));
        EXPECT_EQ(app->stop(signal), 0) << "signal " << signal << ": " << app->log();
        // The shut-down wrote the timer again.
        auto engine = storedEngine();
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine->phase, Phase::running);
        auto status = store.loadFocusStatus();
        ASSERT_TRUE(status) << "signal " << signal;
        EXPECT_EQ(status->phase, Phase::running);
        EXPECT_FALSE(bridge.loadAppStatus()) << "signal " << signal;
        EXPECT_FALSE(busNameHasOwner("app.brimletbrimlet"));
    }
}

}  // namespace
}  // namespace brimlet::test
