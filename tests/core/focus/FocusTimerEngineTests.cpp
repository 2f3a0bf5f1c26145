/*
 * Drives the focus timer purely by the instants handed to it, so nothing here waits or reads a
 * clock. The calls form a cycle: start opens a running segment, pause banks its time in
 * accumulated, resume opens another segment, and finish ends the run, returns a session if it was
 * long enough and puts the engine back to its initial state. Elapsed time, remaining time,
 * progress and completion are then read at chosen offsets from one fixed start. Comparing whole
 * engines shows where a call must leave every compared field alone. The last two tests cover state
 * that was set by hand or read back from storage.
 */
#include <gtest/gtest.h>

#include "core/focus/FocusTimerEngine.h"
#include "core/storage/BrimletCommand.h"

namespace brimlet {
namespace {

const Date t0 = Date::fromSecondsSince1970(1'780'000'000);

Date at(double seconds) {
    return t0.adding(seconds);
}

// The start is fixed at t0, so at(n) in a test means n seconds into the run.
FocusTimerEngine started(FocusMode mode, double duration, std::optional<std::string_view> label = std::nullopt) {
    FocusTimerEngine engine;
    engine.start(mode, duration, label, t0);
    return engine;
}

TEST(FocusTimerEngine, StartGivesEveryTargetAtLeastOneMinute) {
    struct Case {
        double duration;
        double target;
    };
    // The minute is a floor, not a rounding step: 59.9 is raised to 60, while 90 stays 90. Zero
    // and negative durations are raised as well instead of being refused.
    for (auto [duration, target] :
         {Case{0, 60}, Case{30, 60}, Case{59.9, 60}, Case{60, 60}, Case{90, 90}, Case{-5, 60}}) {
        auto engine = started(FocusMode::countdown, duration);
        EXPECT_EQ(engine.target, target) << duration;
    }
    auto stopwatch = started(FocusMode::stopwatch, 0);
    EXPECT_EQ(stopwatch.target, 60);
    EXPECT_EQ(stopwatch.phase, FocusTimerEngine::Phase::running);
    EXPECT_EQ(stopwatch.startedAt, t0);
    EXPECT_EQ(stopwatch.segmentStart, t0);
    EXPECT_EQ(stopwatch.accumulated, 0);
}

TEST(FocusTimerEngine, LabelIsTrimmedAndEmptyMeansNone) {
    EXPECT_EQ(started(FocusMode::countdown, 1500, " \n\t ").label, std::nullopt);
    EXPECT_EQ(started(FocusMode::countdown, 1500, "").label, std::nullopt);
    EXPECT_EQ(started(FocusMode::countdown, 1500, "  write report\n").label, "write report");
    EXPECT_EQ(started(FocusMode::countdown, 1500).label, std::nullopt);
    // Trimming has to know Unicode white space too: here a no-break space stands in front and a
    // line separator behind.
    EXPECT_EQ(started(FocusMode::countdown, 1500, "\u00A0Lesen\u2028").label, "Lesen");
}

TEST(FocusTimerEngine, OperationsOutsideTheirPhaseChangeNothing) {
    FocusTimerEngine idle;
    FocusTimerEngine copy = idle;
    copy.pause(at(1));
    copy.resume(at(2));
    copy.togglePause(at(3));
    copy.addTime(300);
    EXPECT_EQ(copy, idle);
    EXPECT_EQ(copy.finish(at(4)), std::nullopt);
    EXPECT_EQ(copy, idle);

    auto running = started(FocusMode::countdown, 1500);
    auto before = running;
    running.resume(at(10));
    EXPECT_EQ(running, before);

    running.pause(at(100));
    auto paused = running;
    running.pause(at(200));
    EXPECT_EQ(running, paused);
}

TEST(FocusTimerEngine, PauseAndResumeCountOnlyRunningTime) {
    auto engine = started(FocusMode::countdown, 1500);
    engine.pause(at(100));
    EXPECT_EQ(engine.phase, FocusTimerEngine::Phase::paused);
    EXPECT_EQ(engine.accumulated, 100);
    EXPECT_EQ(engine.segmentStart, std::nullopt);
    // While paused, the instant asked about no longer matters: 900 s after the pause the engine
    // still reports the banked 100 s.
    EXPECT_EQ(engine.elapsed(at(1000)), 100);
    engine.togglePause(at(500));
    EXPECT_EQ(engine.phase, FocusTimerEngine::Phase::running);
    // 100 s banked before the pause plus 560 - 500 = 60 s of the new segment. The 400 s in between
    // are not counted.
    EXPECT_EQ(engine.elapsed(at(560)), 160);
    EXPECT_EQ(engine.startedAt, t0);
}

TEST(FocusTimerEngine, AddTimeExtendsOnlyACountdown) {
    auto countdown = started(FocusMode::countdown, 1500);
    countdown.pause(at(200));
    countdown.addTime(300);
    EXPECT_EQ(countdown.target, 1800);
    EXPECT_EQ(countdown.accumulated, 200);

    auto stopwatch = started(FocusMode::stopwatch, 0);
    auto before = stopwatch;
    stopwatch.addTime(300);
    EXPECT_EQ(stopwatch, before);
}

TEST(FocusTimerEngine, TimeAddedAfterThePauseAtTheTargetCountsFromTheTarget) {
    auto engine = started(FocusMode::countdown, 60);
    engine.pause(at(90));  // 30 s past the target are dropped
    EXPECT_EQ(engine.accumulated, 60);
    engine.addTime(300);
    engine.resume(at(100));
    // The target is now 60 + 300 = 360 and 60 + 10 = 70 s have run, which leaves 290. Had the
    // pause banked all 90 s, only 260 would be left and part of the added time would be lost.
    EXPECT_EQ(engine.remaining(at(110)), 290);
}

TEST(FocusTimerEngine, ASegmentStartingInTheFutureAddsNothing) {
    auto engine = started(FocusMode::stopwatch, 0);
    // Asking 50 s before the segment began, as after a clock set back, would give -50 without a
    // floor at zero.
    EXPECT_EQ(engine.elapsed(at(-50)), 0);
}

TEST(FocusTimerEngine, CountdownPastItsTargetIsCappedAndComplete) {
    auto engine = started(FocusMode::countdown, 1500);
    EXPECT_EQ(engine.elapsed(at(1600)), 1500);
    EXPECT_EQ(engine.remaining(at(1600)), 0);
    EXPECT_EQ(engine.progress(at(1600)), 1);
    EXPECT_TRUE(engine.isComplete(at(1600)));
    EXPECT_FALSE(engine.isComplete(at(1499)));
    EXPECT_DOUBLE_EQ(engine.progress(at(750)), 0.5);
}

TEST(FocusTimerEngine, StopwatchSweepsOnceAMinuteAndNeverCompletes) {
    auto engine = started(FocusMode::stopwatch, 0);
    // One sweep is 60 s, so 90 s is one full sweep and half of the next.
    EXPECT_DOUBLE_EQ(engine.progress(at(90)), 0.5);
    EXPECT_EQ(engine.remaining(at(90)), std::nullopt);
    EXPECT_EQ(engine.elapsed(at(100000)), 100000);
    EXPECT_FALSE(engine.isComplete(at(100000)));
}

TEST(FocusTimerEngine, PausedExactlyAtTheTargetIsComplete) {
    auto engine = started(FocusMode::countdown, 60);
    engine.pause(at(60));
    // Completion depends on the banked 60 s reaching the target, so it holds for a paused timer at
    // a much later instant.
    EXPECT_TRUE(engine.isComplete(at(5000)));
    // Reaching the target does not end the run by itself; the engine stays active until finish is
    // called.
    EXPECT_TRUE(engine.isActive());
}

TEST(FocusTimerEngine, FinishRecordsOnlyThirtySecondsOrMore) {
    auto shortRun = started(FocusMode::countdown, 1500);
    EXPECT_EQ(shortRun.finish(at(29.9)), std::nullopt);
    // A run too short to record is still ended: finish returns nothing, yet resets the engine.
    EXPECT_EQ(shortRun, FocusTimerEngine());

    auto exact = started(FocusMode::countdown, 1500, "read");
    auto session = exact.finish(at(30));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->duration, 30);
    EXPECT_EQ(session->label, "read");
    EXPECT_EQ(session->startedAt, t0);
    EXPECT_EQ(session->endedAt, at(30));
    EXPECT_EQ(session->id.size(), 36u);
    EXPECT_EQ(exact, FocusTimerEngine());
}

TEST(FocusTimerEngine, SessionIsCompletedOnlyForACountdownThatReachedItsTarget) {
    auto early = started(FocusMode::countdown, 1500);
    auto stopped = early.finish(at(1200));
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->duration, 1200);
    EXPECT_FALSE(stopped->completed);

    auto late = started(FocusMode::countdown, 1500);
    auto done = late.finish(at(4000));
    ASSERT_TRUE(done);
    // The session takes the capped time, so 4000 s on the clock still count as the 1500 s that
    // were asked for.
    EXPECT_EQ(done->duration, 1500);
    EXPECT_TRUE(done->completed);

    auto stopwatch = started(FocusMode::stopwatch, 0);
    auto watch = stopwatch.finish(at(100000));
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->mode, FocusMode::stopwatch);
    EXPECT_FALSE(watch->completed);
}

TEST(FocusTimerEngine, FinishWithoutAStartFromStoredDataChangesNothing) {
    FocusTimerEngine engine;
    // Running with a segment but without startedAt is a state start never leaves behind. Unlike a
    // run that is too short, it is not reset by finish.
    engine.phase = FocusTimerEngine::Phase::running;
    engine.segmentStart = t0;
    auto before = engine;
    EXPECT_EQ(engine.finish(at(100)), std::nullopt);
    EXPECT_EQ(engine, before);
}

TEST(FocusTimerEngine, ASessionFinishedAgainAfterARelaunchKeepsItsIdAndOthersGetTheirOwn) {
    // A timer restored from its stored form (a relaunch after a crash that
    // came before the finished state was saved) finishes as the same session.
    auto original = started(FocusMode::countdown, 60);
    auto restored = FocusTimerEngine::fromStoredText(original.storedText());
    ASSERT_TRUE(restored);
    auto first = original.finish(at(60));
    // The second finish comes 30 s later than the first, so the id cannot depend on when the
    // session ended.
    auto again = restored->finish(at(90));
    ASSERT_TRUE(first && again);
    EXPECT_EQ(first->id, again->id);
    EXPECT_EQ(canonicalUUIDString(first->id), first->id);

    FocusTimerEngine later;
    later.start(FocusMode::countdown, 60, std::nullopt, at(60));
    // Same start and same target as the first timer; only the mode differs, and that alone must
    // give another id.
    auto stopwatch = started(FocusMode::stopwatch, 60);
    EXPECT_NE(later.finish(at(120))->id, first->id);
    EXPECT_NE(stopwatch.finish(at(60))->id, first->id);
}

}  // namespace
}  // namespace brimlet
