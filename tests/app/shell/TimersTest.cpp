/*
 * Checks the debouncer and the repeating timer against the real clock, with qWait and qWaitFor
 * running the event loop that fires them. Delays and intervals are in seconds, the test waits in
 * milliseconds. Where a count or time depends on the machine's load, only a lower bound is
 * checked.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <memory>

#include "app/shell/Debouncer.h"
#include "app/shell/RepeatingTimer.h"

namespace brimlet::test {
namespace {

TEST(Debouncer, OnlyTheLastOfABurstRunsOneDelayAfterIt) {
    Debouncer debouncer;
    std::vector<int> ran;
    QElapsedTimer clock;
    clock.start();
    qint64 lastCall = 0;
    qint64 ranAt = 0;
    for (int i = 1; i <= 3; ++i) {
        // Captures i by value, so each action records its own number. Calls come about 100 ms
        // apart, within the 300 ms delay, so each replaces the one before.
        debouncer.schedule(0.3, [&, i] {
            ran.push_back(i);
            ranAt = clock.elapsed();
        });
        lastCall = clock.elapsed();
        if (i < 3) QTest::qWait(100);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ran.empty(); }, 3000));
    // Leaves time for an earlier action to show up if it was not replaced.
    QTest::qWait(400);
    EXPECT_EQ(ran, std::vector<int>{3});
    // Allows 10 ms for a timer that fires slightly early.
    EXPECT_GE(ranAt - lastCall, 290);
}

TEST(Debouncer, ZeroDelayRunsLaterNeverInsideSchedule) {
    Debouncer debouncer;
    bool ran = false;
    debouncer.schedule(0, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 1000));
    EXPECT_FALSE(debouncer.isPending());
}

TEST(Debouncer, CancelledActionNeverRunsButReleaseDoesNotCancel) {
    bool cancelledRan = false;
    bool releasedRan = false;
    {
        Debouncer cancelled;
        cancelled.schedule(0, [&] { cancelledRan = true; });
        cancelled.cancel();
        auto released = std::make_unique<Debouncer>();
        released->schedule(0, [&] { releasedRan = true; });
        // Destroys the debouncer with its action still pending; the flag it sets lives outside the
        // block.
        released.reset();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return releasedRan; }, 1000));
    QTest::qWait(50);
    EXPECT_FALSE(cancelledRan);
}

TEST(Debouncer, PendingActionIsDroppedWithItsContext) {
    auto context = std::make_unique<QObject>();
    Debouncer debouncer(context.get());
    bool ran = false;
    debouncer.schedule(0, [&] { ran = true; });
    context.reset();
    QTest::qWait(50);
    EXPECT_FALSE(ran);
}

TEST(RepeatingTimer, StartingTwiceLeavesOneTimerWithTheNewInterval) {
    RepeatingTimer timer;
    int first = 0;
    int second = 0;
    timer.start(0.02, 0, false, [&] { ++first; });
    timer.start(0.05, 0, false, [&] { ++second; });
    EXPECT_EQ(timer.intervalMilliseconds(), 50);
    QTest::qWait(300);
    // The event loop did not run between the two starts, so the first action had no chance to
    // fire.
    EXPECT_EQ(first, 0);
    // 300 ms hold about six intervals of 50 ms; half of them are enough.
    EXPECT_GE(second, 3);
    timer.stop();
    int stopped = second;
    QTest::qWait(120);
    EXPECT_EQ(second, stopped);
    EXPECT_FALSE(timer.isRunning());
}

TEST(RepeatingTimer, FireNowRunsAtOnceThenEveryInterval) {
    RepeatingTimer timer;
    int runs = 0;
    timer.start(0.05, 0.01, true, [&] { ++runs; });
    // The event loop has not run yet, so this run happened inside start.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs >= 3; }, 2000));
}

TEST(RepeatingTimer, AnActionMayStopItsOwnTimer) {
    RepeatingTimer timer;
    int runs = 0;
    timer.start(0.01, 0, false, [&] {
        ++runs;
        timer.stop();
    });
    QTest::qWait(100);
    // Without the stop, 100 ms would allow about ten runs.
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace brimlet::test
