/*
 * Runs Debouncer and RepeatingTimer on the real Qt event loop and checks when, how often and
 * whether their callbacks fire. The callbacks write to local flags and counters, which the tests
 * read after letting the loop turn. A wait for something that must happen uses qWaitFor with a
 * wide limit, which costs nothing when it comes early; a wait for something that must not happen
 * is spent in full, so it is kept short.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <memory>

#include "app/kit/Debouncer.h"
#include "app/kit/RepeatingTimer.h"

namespace brimlet::test {
namespace {

TEST(Debouncer, OnlyTheLastOfABurstRunsOneDelayAfterIt) {
    // Calls 50 ms apart against a 0.6 s delay; on a machine so loaded that a
    // gap reached the delay there was no burst, and only the timing is checked.
    constexpr qint64 delay = 600;
    Debouncer debouncer;
    std::vector<int> ran;
    QElapsedTimer clock;
    clock.start();
    qint64 lastCall = 0, ranAt = 0, widestGap = 0;
    for (int i = 1; i <= 3; ++i) {
        // The call number is captured by value, so the recorded numbers tell which of the three
        // actions really ran.
        debouncer.schedule(delay / 1000.0, [&, i] {
            ran.push_back(i);
            ranAt = clock.elapsed();
        });
        // Measured before lastCall moves on, so it covers the time since the previous call was
        // made.
        widestGap = std::max(widestGap, clock.elapsed() - lastCall);
        lastCall = clock.elapsed();
        if (i < 3) QTest::qWait(50);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ran.empty() && ran.back() == 3; }, 10000));
    // Gives an earlier action that was wrongly kept the time to show up in the list.
    QTest::qWait(100);
    if (widestGap < delay) {
        EXPECT_EQ(ran, std::vector<int>{3});
    }
    EXPECT_EQ(ran.back(), 3);
    // 600 * 95 / 100 allows the action from 570 ms after the last call.
    EXPECT_GE(ranAt - lastCall, delay * 95 / 100) << "never earlier than its delay (less a coarse timer's 5 %)";
}

TEST(Debouncer, ZeroDelayRunsLaterNeverInsideSchedule) {
    Debouncer debouncer;
    bool ran = false;
    debouncer.schedule(0, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 10000));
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
        // Destroys the debouncer while its action is still pending; the action must run all the
        // same.
        released.reset();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return releasedRan; }, 10000));
    QTest::qWait(50);
    EXPECT_FALSE(cancelledRan);
}

TEST(Debouncer, PendingActionIsDroppedWithItsContext) {
    auto context = std::make_unique<QObject>();
    Debouncer debouncer(context.get());
    bool ran = false;
    debouncer.schedule(0, [&] { ran = true; });
    // The debouncer itself lives on, so only the loss of the context can drop the action.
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return second >= 3; }, 10000));
    EXPECT_EQ(first, 0);
    timer.stop();
    int stopped = second;
    // More than two intervals of 50 ms, so a timer still running would count up.
    QTest::qWait(120);
    EXPECT_EQ(second, stopped);
    EXPECT_FALSE(timer.isRunning());
}

TEST(RepeatingTimer, FireNowRunsAtOnceThenEveryInterval) {
    RepeatingTimer timer;
    int runs = 0;
    timer.start(0.05, 0.01, true, [&] { ++runs; });
    // The loop has not turned yet, so this run came from inside start.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs >= 3; }, 10000));
}

TEST(RepeatingTimer, AnActionMayStopItsOwnTimer) {
    RepeatingTimer timer;
    int runs = 0;
    timer.start(0.01, 0, false, [&] {
        ++runs;
        timer.stop();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 10000));
    QTest::qWait(100);
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace brimlet::test
