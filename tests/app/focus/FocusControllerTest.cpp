/*
 * Drives a real FocusController over a temporary data folder and in-memory defaults, and checks
 * the engine, the recorded sessions, the status file and the saved timer. Session time comes from
 * a clock that moves only through advance(), while the ticker runs on real time, so tests that
 * depend on a tick turn the event loop and wait. A relaunch is played by making another controller
 * over the same store and defaults and calling restore() on it.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <limits>

#include "app/focus/FocusController.h"
#include "core/focus/FocusStatus.h"
#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

using Phase = FocusTimerEngine::Phase;

// A controller over a fresh data folder, in-memory defaults and a clock the
// test moves by hand.
struct FocusFixture : ::testing::Test {
    PlatformFakes fakes;
    TempDir folder;
    std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{defaults};
    BrimletDataStore store{JSONFileStore(folder.path())};
    Date clock = Date::fromSecondsSince1970(1'750'000'000);
    // Members are initialized in declaration order, so this stays below the store, the preferences
    // and the clock that makeController() uses.
    std::unique_ptr<FocusController> focus = makeController();
    std::vector<FocusSession> completed;

    std::unique_ptr<FocusController> makeController() {
        // The lambda reads the clock member at each call, so advance() also moves time for a
        // controller that already exists.
        auto controller =
            std::make_unique<FocusController>(store, prefs, FocusController::TaskSource{}, [this] { return clock; });
        controller->onSessionCompleted = [this](const FocusSession& s) { completed.push_back(s); };
        return controller;
    }
    void advance(double seconds) { clock = clock.adding(seconds); }
    // Reads the file afresh on each call. A missing file fails the test but still returns a
    // default status, so the caller can go on.
    FocusStatus status() const {
        auto s = store.loadFocusStatus();
        EXPECT_TRUE(s) << "focus-status.json is missing";
        return s.value_or(FocusStatus());
    }
};

TEST_F(FocusFixture, MinutesMapToStopwatchOrCountdownAndAreClampedToADay) {
    struct Case {
        double minutes;
        FocusMode mode;
        double target;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Above zero is a countdown held between 60 and 86400 seconds: 0.5 minutes is 30 seconds and
    // becomes 60, 1.5 gives 90, and infinity gives 86400. Zero, negative values and NaN give a
    // stopwatch with its target at 60.
    for (Case c :
         {Case{25, FocusMode::countdown, 1500}, Case{0, FocusMode::stopwatch, 60}, Case{-3, FocusMode::stopwatch, 60},
          Case{0.5, FocusMode::countdown, 60}, Case{1.5, FocusMode::countdown, 90},
          Case{1e300, FocusMode::countdown, 86400}, Case{inf, FocusMode::countdown, 86400},
          Case{-inf, FocusMode::stopwatch, 60}, Case{std::nan(""), FocusMode::stopwatch, 60}}) {
        focus->start(c.minutes, std::nullopt);
        EXPECT_EQ(focus->engine().phase, Phase::running) << c.minutes;
        EXPECT_EQ(focus->engine().mode, c.mode) << c.minutes;
        EXPECT_EQ(focus->engine().target, c.target) << c.minutes;
        EXPECT_FALSE(focus->clockText().empty());
        // Returns to idle so that the next case does not start over a running session.
        focus->finish();
    }
    focus->start(1e300, std::nullopt);
    EXPECT_EQ(focus->clockText(), "24:00:00");
    EXPECT_EQ(status().target, 86400);
}

TEST_F(FocusFixture, StartPersistsTheTimerAndTicks) {
    focus->start(25, std::string("  Deep work "));
    EXPECT_TRUE(focus->isTicking());
    EXPECT_EQ(focus->engine().label, "Deep work");
    FocusStatus s = status();
    EXPECT_EQ(s.phase, Phase::running);
    EXPECT_EQ(s.remaining, 1500);
    EXPECT_TRUE(prefs.defaults().has("focus.engine"));
    // One start gives exactly one haptic pulse.
    EXPECT_EQ(fakes.haptics->performed, std::vector<HapticPerformer::Pattern>{HapticPerformer::Pattern::levelChange});
}

TEST_F(FocusFixture, StartingOverARunningSessionRecordsItFirst) {
    focus->start(25, std::nullopt);
    advance(120);
    std::vector<Phase> seen;
    // Connected after the first start, so it sees only what the second one causes. The idle phase
    // in between shows that the old session is finished before the new one begins.
    QObject::connect(focus.get(), &FocusController::engineChanged, [&] { seen.push_back(focus->engine().phase); });
    focus->start(10, std::nullopt);
    EXPECT_EQ(seen, (std::vector<Phase>{Phase::idle, Phase::running}));
    ASSERT_EQ(focus->sessions().size(), 1u);
    // Two of the 25 minutes had passed, so the session is kept with 120 seconds and not marked
    // completed.
    EXPECT_EQ(focus->sessions()[0].duration, 120);
    EXPECT_FALSE(focus->sessions()[0].completed);
    EXPECT_EQ(store.loadFocusSessions().size(), 1u);
}

TEST_F(FocusFixture, PauseOnIdleAndAddTimeOnAStopwatchStillRewriteTheState) {
    focus->pause();
    EXPECT_EQ(focus->engine().phase, Phase::idle);
    // The pause changes nothing on an idle timer, yet it still writes the saved timer and the
    // status file.
    EXPECT_EQ(defaults->writes["focus.engine"], 1);
    EXPECT_EQ(status().phase, Phase::idle);

    focus->start(0, std::nullopt);
    double target = focus->engine().target;
    focus->addFiveMinutes();
    EXPECT_EQ(focus->engine().target, target);
    // Three writes so far: the pause, the start and the added time, though the last left the
    // stopwatch's target alone.
    EXPECT_EQ(defaults->writes["focus.engine"], 3);

    focus->finish();
    focus->start(25, std::nullopt);
    focus->addFiveMinutes();
    // 1500 seconds plus 300 is 1800, all of it remaining because the clock has not moved.
    EXPECT_EQ(focus->engine().target, 1800);
    EXPECT_EQ(status().remaining, 1800);
}

TEST_F(FocusFixture, CountdownCompletesOnTheFirstTickAtItsTarget) {
    focus->start(1, std::string("Write"));
    // Moves only the test's clock. The controller notices on its next real tick, hence the wait
    // below.
    advance(61);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focus->engine().phase == Phase::idle; }, 3000));
    ASSERT_EQ(completed.size(), 1u);
    // The duration stops at the target: 61 seconds passed, 60 are recorded.
    EXPECT_EQ(completed[0].duration, 60);
    EXPECT_TRUE(completed[0].completed);
    EXPECT_EQ(completed[0].label, "Write");
    EXPECT_FALSE(focus->isTicking());
    // Once idle, the clock shows 25:00 again and not the one-minute target that just ended.
    EXPECT_EQ(focus->clockText(), "25:00");
}

TEST_F(FocusFixture, StoppingEarlyRecordsWithoutCompletionAndShortSessionsNotAtAll) {
    focus->start(25, std::nullopt);
    advance(20 * 60);
    focus->finish();
    ASSERT_EQ(focus->sessions().size(), 1u);
    EXPECT_FALSE(focus->sessions()[0].completed);
    EXPECT_TRUE(completed.empty());

    focus->start(25, std::nullopt);
    // Ten seconds is too short to be recorded, so the count stays at the one session from above.
    advance(10);
    focus->finish();
    EXPECT_EQ(focus->sessions().size(), 1u);
    EXPECT_EQ(focus->engine().phase, Phase::idle);
}

TEST_F(FocusFixture, PausedAtItsTargetIsFinishedByTheNextTick) {
    focus->start(1, std::nullopt);
    // Pausing with exactly the full 60 seconds elapsed leaves nothing to count down, and the
    // session would hang there if a paused timer were not checked by the ticker.
    advance(60);
    focus->pause();
    EXPECT_TRUE(focus->isTicking()) << "the ticker runs while paused";
    ASSERT_TRUE(QTest::qWaitFor([&] { return focus->engine().phase == Phase::idle; }, 3000));
    EXPECT_EQ(completed.size(), 1u);
}

TEST_F(FocusFixture, RestoreFinishesACountdownThatRanOutWhileClosed) {
    focus->start(25, std::nullopt);
    // Destroyed without finish(), so the running timer remains in the defaults for the next
    // controller to find.
    focus.reset();
    advance(40 * 60);
    focus = makeController();
    focus->restore();
    EXPECT_EQ(focus->engine().phase, Phase::idle);
    ASSERT_EQ(completed.size(), 1u);
    // Forty minutes passed, but the recorded duration is held to the 1500-second target. The end
    // time is the moment of the restore, not the moment the target was reached.
    EXPECT_EQ(completed[0].duration, 1500);
    EXPECT_EQ(completed[0].endedAt, clock);
    EXPECT_EQ(status().phase, Phase::idle);
}

TEST_F(FocusFixture, FinishingSavesTheIdleTimerBeforeAnyoneHearsOfTheSession) {
    std::optional<FocusTimerEngine::Phase> storedPhase, statusPhase;
    // Replaces the fixture's callback in order to look at the saved timer and the status file from
    // inside the notification. Saving after the callback would leave both reading running here.
    focus->onSessionCompleted = [&](const FocusSession&) {
        storedPhase = FocusTimerEngine::load(prefs.defaults())->phase;
        statusPhase = status().phase;
    };
    focus->start(1, std::nullopt);
    advance(61);
    focus->finish();
    EXPECT_EQ(storedPhase, Phase::idle);
    EXPECT_EQ(statusPhase, Phase::idle);
}

TEST_F(FocusFixture, ARelaunchAfterACrashInTheCompletionRecordsTheSessionOnce) {
    // The crash came after the session was written but before the timer's
    // idle state was: the next launch finds the expired countdown again.
    focus->start(25, std::nullopt);
    // Keeps a copy of the timer as saved while running. Writing it back after finish() recreates
    // the state a crash leaves: session recorded, timer still running.
    FocusTimerEngine running = *FocusTimerEngine::load(prefs.defaults());
    advance(26 * 60);
    focus->finish();
    ASSERT_EQ(store.loadFocusSessions().size(), 1u);
    running.save(prefs.defaults());
    completed.clear();

    // The first launch meets the expired countdown, and the second must find the idle timer that
    // the first one saved.
    for (int launch = 0; launch < 2; ++launch) {
        focus = makeController();
        focus->restore();
        EXPECT_EQ(focus->engine().phase, Phase::idle);
        EXPECT_EQ(store.loadFocusSessions().size(), 1u) << "launch " << launch;
        EXPECT_TRUE(completed.empty()) << "no second sound or notification";
        EXPECT_EQ(FocusTimerEngine::load(prefs.defaults())->phase, Phase::idle);
    }
    // The store's own append refuses the same id as well.
    ASSERT_TRUE(store.appendFocusSession(store.loadFocusSessions()[0]));
    EXPECT_EQ(store.loadFocusSessions().size(), 1u);
}

TEST_F(FocusFixture, RestoredStopwatchCountsTheTimeWhileClosed) {
    focus->start(0, std::nullopt);
    advance(10 * 60);
    focus->persistState();  // as at termination
    focus.reset();
    advance(5 * 60);
    focus = makeController();
    focus->restore();
    EXPECT_EQ(focus->engine().phase, Phase::running);
    EXPECT_TRUE(focus->isTicking());
    // Ten minutes before closing plus five while closed.
    EXPECT_EQ(focus->clockText(), "15:00");
}

TEST_F(FocusFixture, RestoreKeepsAPausedSessionPausedAndAlwaysWritesTheStatus) {
    focus->start(25, std::nullopt);
    advance(300);
    focus->pause();
    focus.reset();
    // Without the old file, the status read below can only have been written by restore().
    std::filesystem::remove(folder / "focus-status.json");
    advance(3600);
    focus = makeController();
    focus->restore();
    EXPECT_EQ(focus->engine().phase, Phase::paused);
    EXPECT_TRUE(focus->isTicking());
    // 300 of 1500 seconds were used before the pause, leaving 1200. The hour spent closed does not
    // count.
    EXPECT_EQ(focus->clockText(), "20:00");
    EXPECT_EQ(status().phase, Phase::paused);
    EXPECT_FALSE(status().lastHandledCommandID);

    // A saved timer that cannot be parsed must give an idle one and not stop the launch.
    prefs.defaults().set("focus.engine", JSONValue(std::string("{not json")));
    auto fresh = makeController();
    fresh->restore();
    EXPECT_EQ(fresh->engine().phase, Phase::idle);
}

TEST_F(FocusFixture, ALaunchRewritesTheStatusOnlyWhenAReaderWouldSeeADifference) {
    auto bytes = [&] { return readFile(folder / "focus-status.json"); };
    auto relaunch = [&](double closedFor = 3600) {
        advance(closedFor);
        focus = makeController();
        focus->restore();
    };
    // Idle, and paused, as an earlier launch left them: the same reading, so
    // the file keeps its bytes, its updatedAt included.
    focus->restore();
    std::string idle = bytes();
    relaunch();
    EXPECT_EQ(bytes(), idle);
    focus->start(25, std::nullopt);
    advance(300);
    focus->pause();
    std::string paused = bytes();
    relaunch();
    EXPECT_EQ(bytes(), paused);
    EXPECT_EQ(focus->engine().phase, Phase::paused);

    // An id acknowledged by the last launch is not this one's: it goes.
    focus->acknowledge("6F1C2A4E-0000-4000-8000-000000000002");
    relaunch();
    EXPECT_FALSE(status().lastHandledCommandID);
    EXPECT_EQ(status().phase, Phase::paused);

    // A running timer is advanced from updatedAt by its readers: written anew.
    focus->resume();
    // The status was last written at the resume. The relaunch moves the clock by 60 seconds, so a
    // file left untouched would still show the earlier time.
    Date before = status().updatedAt;
    relaunch(60);
    EXPECT_EQ(status().phase, Phase::running);
    EXPECT_EQ(status().updatedAt, clock);
    EXPECT_GT(status().updatedAt, before);

    // A file that another writer left unreadable is replaced.
    focus->finish();
    writeFile(folder / "focus-status.json", "{broken");
    relaunch();
    EXPECT_EQ(status().phase, Phase::idle);
}

TEST_F(FocusFixture, AcknowledgeWritesTheIdAndLeavesTheTimer) {
    focus->start(25, std::nullopt);
    // Acknowledging touches only the status file, so the number of timer writes must not change.
    int engineWrites = defaults->writes["focus.engine"];
    focus->acknowledge("6F1C2A4E-0000-4000-8000-000000000001");
    FocusStatus s = status();
    EXPECT_EQ(s.lastHandledCommandID, "6F1C2A4E-0000-4000-8000-000000000001");
    EXPECT_EQ(s.phase, Phase::running);
    EXPECT_EQ(defaults->writes["focus.engine"], engineWrites);
    focus->pause();
    EXPECT_EQ(status().lastHandledCommandID, "6F1C2A4E-0000-4000-8000-000000000001") << "kept until the next command";
}

TEST_F(FocusFixture, ClearHistoryEmptiesTheFileAndLeavesTheTimer) {
    focus->start(25, std::nullopt);
    advance(600);
    focus->finish();
    // A second session is running while the history is cleared, to show that only finished
    // sessions go.
    focus->start(25, std::nullopt);
    focus->clearHistory();
    EXPECT_TRUE(focus->sessions().empty());
    // The file stays in place, so its text is searched for a field that a session entry would
    // carry.
    EXPECT_EQ(readFile(folder / "focus-sessions.json").find("startedAt"), std::string::npos);
    EXPECT_EQ(focus->engine().phase, Phase::running);
}

}  // namespace
}  // namespace brimlet::test
