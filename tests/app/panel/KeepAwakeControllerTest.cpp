/*
 * Drives KeepAwakeController through fake power holds and a clock that moves only when a test
 * moves it, so hours pass without waiting. The fake answers a request within start unless
 * deferReplies is set, in which case the test picks the order of the answers by request index.
 * Most checks compare the controller's own state with the holds the fake still has, since the two
 * must agree after every start, stop, refusal and wake.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/panel/KeepAwakeController.h"
#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/PlatformFakes.h"

namespace brimlet::test {
namespace {

using Kind = PowerAssertions::Kind;

// A controller over the fake holds and a wall clock the test moves by hand.
struct KeepAwakeFixture : ::testing::Test {
    PlatformFakes fakes;
    FakePowerAssertions power;
    Preferences prefs{std::make_shared<MemoryDefaultsStore>()};
    Date clock = Date::fromSecondsSince1970(1'750'000'000);
    // Must come after prefs, power and clock: members are initialised in declaration order, and
    // this one is built from the first two and reads the third.
    KeepAwakeController keepAwake{prefs, power, [this] { return clock; }};
    int changes = 0;

    KeepAwakeFixture() {
        keepAwake.onChange = [this] { ++changes; };
    }
    // The machine slept for `seconds` and woke.
    void sleepAndWake(double seconds) {
        clock = clock.adding(seconds);
        // Ends the helper before an unset callback could be called; the calling test itself
        // carries on.
        ASSERT_TRUE(power.wake);
        power.wake();
    }
};

TEST_F(KeepAwakeFixture, ATimedStartPublishesItsEndAndEndsOnWakingPastIt) {
    keepAwake.start(1800.0);
    EXPECT_TRUE(keepAwake.isActive());
    EXPECT_EQ(keepAwake.until(), clock.adding(1800));
    EXPECT_EQ(power.held.size(), 1u);
    EXPECT_EQ(power.requests.at(0).reason, "BrimletBrimlet Keep Awake");
    EXPECT_TRUE(keepAwake.statusText().starts_with("On until ")) << keepAwake.statusText();

    sleepAndWake(600);  // before the end: still on
    EXPECT_TRUE(keepAwake.isActive());
    // The clock is now 600 + 1300 = 1900 s after the start, 100 s beyond the 1800 s end.
    sleepAndWake(1300);  // past the end
    EXPECT_FALSE(keepAwake.isActive());
    EXPECT_EQ(keepAwake.until(), std::nullopt);
    EXPECT_TRUE(power.held.empty());
    EXPECT_EQ(keepAwake.statusText(), "Off");
}

TEST_F(KeepAwakeFixture, ATimedEndArrivesByItselfOnTheMainLoop) {
    // Built without a clock argument, so this controller runs on its default time source and the
    // end must arrive without any wake call.
    KeepAwakeController realClock(prefs, power);
    realClock.start(0.05);
    EXPECT_TRUE(realClock.isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!realClock.isActive(), 10000);
    EXPECT_TRUE(power.held.empty());
}

TEST_F(KeepAwakeFixture, StartingUntilTurnedOffReplacesATimedOneAndItsEnd) {
    keepAwake.start(1800.0);
    keepAwake.start(std::nullopt);
    EXPECT_TRUE(keepAwake.isActive());
    EXPECT_EQ(keepAwake.until(), std::nullopt);
    EXPECT_EQ(keepAwake.statusText(), "On until turned off");
    ASSERT_EQ(power.held.size(), 1u);
    EXPECT_EQ(power.held.begin()->first, 2u);  // the first hold went, the second stays
    EXPECT_EQ(power.released, (std::vector<PowerAssertions::Hold>{1}));
    // Far past the 1800 s end of the replaced start, which would switch the controller off here if
    // it had survived.
    sleepAndWake(7200);
    EXPECT_TRUE(keepAwake.isActive());
}

TEST_F(KeepAwakeFixture, StoppingByHandClearsStartedByFocus) {
    keepAwake.start(std::nullopt, true);
    EXPECT_TRUE(keepAwake.startedByFocus());
    keepAwake.stop();
    EXPECT_FALSE(keepAwake.startedByFocus());
    EXPECT_FALSE(keepAwake.isActive());
    EXPECT_TRUE(power.held.empty());
}

TEST_F(KeepAwakeFixture, StoppingWhenOffChangesNothing) {
    keepAwake.stop();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(power.released.empty());
}

TEST_F(KeepAwakeFixture, RefusalsBeepAndLeaveWhatWasHeld) {
    struct Case {
        const char* name;
        bool activeBefore;
    };
    for (Case c : {Case{"from off", false}, Case{"while on", true}}) {
        SCOPED_TRACE(c.name);
        // Both passes share one controller and one fake, so each begins by turning off and lifting
        // the refusal left by the pass before.
        keepAwake.stop();
        power.refuse = false;
        if (c.activeBefore) keepAwake.start(3600.0);
        auto held = power.held;
        auto until = keepAwake.until();
        // Beeps and changes carry over between passes, so they are compared with their values just
        // before the refused start.
        int beeps = fakes.sounds->beeps;
        int changesBefore = changes;

        power.refuse = true;
        keepAwake.start(1800.0);
        EXPECT_EQ(fakes.sounds->beeps, beeps + 1);
        EXPECT_EQ(keepAwake.isActive(), c.activeBefore);
        EXPECT_EQ(keepAwake.until(), until);
        EXPECT_EQ(power.held, held);  // the old hold is still held: isActive tells the truth
        EXPECT_EQ(changes, changesBefore);
        EXPECT_EQ(keepAwake.statusText().starts_with("On until"), c.activeBefore);
    }
}

TEST_F(KeepAwakeFixture, AHoldGrantedAfterAStopIsReleasedAtOnce) {
    power.deferReplies = true;
    keepAwake.start(1800.0);
    EXPECT_TRUE(keepAwake.isStarting());
    EXPECT_FALSE(keepAwake.isActive());
    keepAwake.stop();
    // The grant arrives after the stop, so the controller has to give the hold back instead of
    // turning on.
    power.answer(0, true);
    EXPECT_FALSE(keepAwake.isActive());
    EXPECT_TRUE(power.held.empty());

    // Of two starts in flight only the later one counts.
    keepAwake.start(1800.0);
    keepAwake.start(std::nullopt);
    // Requests 1 and 2 are answered in reverse. The later start wins although its answer came
    // first, and the late grant for request 1 is released, leaving one hold and no end time.
    power.answer(2, true);
    power.answer(1, true);
    EXPECT_TRUE(keepAwake.isActive());
    EXPECT_EQ(keepAwake.until(), std::nullopt);
    EXPECT_EQ(power.held.size(), 1u);
}

TEST_F(KeepAwakeFixture, TheDisplayPreferenceIsReadAtEachStart) {
    prefs.setKeepAwakeDisplay(true);
    keepAwake.start(std::nullopt);
    prefs.setKeepAwakeDisplay(false);
    // Changing the preference makes no new request; the running hold stays a display hold until
    // the next start.
    EXPECT_EQ(power.requests.size(), 1u);
    EXPECT_EQ(power.held.begin()->second, Kind::display);
    keepAwake.start(std::nullopt);
    EXPECT_EQ(power.requests.back().kind, Kind::system);
    EXPECT_EQ(power.held.begin()->second, Kind::system);
}

TEST_F(KeepAwakeFixture, NonFiniteOrNegativeDurationsNeverLeaveANaNEnd) {
    // NaN is treated like a start without an end, so no NaN can reach the later time comparisons.
    keepAwake.start(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(keepAwake.until(), std::nullopt);
    // A negative duration counts as zero: the end is the current clock, not 5 s before it.
    keepAwake.start(-5.0);
    EXPECT_EQ(keepAwake.until(), clock);
}

}  // namespace
}  // namespace brimlet::test
