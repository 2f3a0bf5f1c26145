/*
 * Checks the Linux power assertion backend over D-Bus, with fake screen savers or a fake portal on
 * the private session bus taking display holds and a fake logind on the private system bus taking
 * system holds. Acquiring answers through a callback, so the tests run the Qt event loop until the
 * reply arrives, then compare the returned hold with what the fakes recorded. The last test puts a
 * KeepAwakeController on top, so a logind sleep signal has to pass through the backend before the
 * controller ends its hold.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <optional>

#include "app/panel/KeepAwakeController.h"
#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"
#include "platform/linux/FreedesktopPowerAssertions.h"
#include "support/FakeLogind.h"
#include "support/FakeScreenSaver.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

using Kind = PowerAssertions::Kind;

// The real backend against a fake screen saver on a private session bus and
// a fake logind on a private system bus.
struct PowerBackendFixture : ::testing::Test {
    void SetUp() override {
        // A skip or a failed assertion in SetUp keeps the test body from running, so the bodies
        // can dereference both optionals unchecked.
        if (!ensurePrivateSessionBus() || !ensurePrivateSystemBus()) GTEST_SKIP() << "no dbus-daemon";
        screenSaver.emplace();
        logind.emplace();
        ASSERT_TRUE(screenSaver->isRegistered());
        ASSERT_TRUE(logind->isRegistered());
    }
    // Waits for the answer to one acquire.
    std::optional<PowerAssertions::Hold> acquire(Kind kind) {
        bool answered = false;
        std::optional<PowerAssertions::Hold> result;
        backend.acquire(kind, "BrimletBrimlet Keep Awake", [&](std::optional<PowerAssertions::Hold> hold) {
            answered = true;
            result = hold;
        });
        // On a timeout the macro leaves its function with a bare return, which a function
        // returning a value can't contain, hence the void lambda.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answered, 10000); }();
        return result;
    }

    PlatformFakes fakes;
    std::optional<FakeScreenSaver> screenSaver;
    std::optional<FakeLogind> logind;
    // Declared last, so it is destroyed before the fakes it talks to; it is also constructed
    // before SetUp registers them.
    FreedesktopPowerAssertions backend;
};

TEST_F(PowerBackendFixture, ADisplayHoldIsAScreenSaverInhibitUntilReleased) {
    auto hold = acquire(Kind::display);
    ASSERT_TRUE(hold);
    ASSERT_EQ(screenSaver->active.size(), 1u);
    EXPECT_EQ(screenSaver->active.begin()->second.application, "BrimletBrimlet");
    EXPECT_EQ(screenSaver->active.begin()->second.reason, "BrimletBrimlet Keep Awake");
    EXPECT_TRUE(logind->inhibitors.empty());
    backend.release(*hold);
    QTRY_VERIFY_WITH_TIMEOUT(screenSaver->active.empty(), 10000);
}

TEST_F(PowerBackendFixture, ASystemHoldIsAnIdleInhibitHeldAsADescriptorAndClosedOnRelease) {
    auto hold = acquire(Kind::system);
    ASSERT_TRUE(hold);
    ASSERT_EQ(logind->inhibitors.size(), 1u);
    const auto& inhibitor = logind->inhibitors[0];
    // Idle only: a suspend the user asks for still happens.
    EXPECT_EQ(inhibitor.what, "idle");
    EXPECT_EQ(inhibitor.mode, "block");
    EXPECT_EQ(inhibitor.who, "BrimletBrimlet");
    EXPECT_TRUE(logind->isHeld(0));
    backend.release(*hold);
    // Checked without waiting, unlike the screen saver's release: the descriptor must already be
    // closed when release returns.
    EXPECT_FALSE(logind->isHeld(0));
}

TEST_F(PowerBackendFixture, ARefusalOrAMissingServiceIsNoHold) {
    logind->refuse = true;
    EXPECT_FALSE(acquire(Kind::system));
    screenSaver.reset();
    EXPECT_FALSE(acquire(Kind::display));
}

// Desktops without the common screen saver name: their own name, or the
// portal, takes the display hold, and the hold ends on the same service.
TEST_F(PowerBackendFixture, ADesktopWithoutTheCommonNameHoldsTheDisplayThroughItsOwnOrThePortal) {
    screenSaver.reset();
    struct Case {
        const char* name;
        FakeScreenSaver::Service service;
    };
    // Each fake lives for one pass only, so the next pass finds just its own service on the bus.
    for (const Case& c : {Case{"xfce", FakeScreenSaver::xfce()}, Case{"mate", FakeScreenSaver::mate()},
                          Case{"portal", FakeScreenSaver::portal()}}) {
        SCOPED_TRACE(c.name);
        FakeScreenSaver desktops(c.service);
        ASSERT_TRUE(desktops.isRegistered());
        auto hold = acquire(Kind::display);
        ASSERT_TRUE(hold);
        ASSERT_EQ(desktops.active.size(), 1u);
        EXPECT_EQ(desktops.active.begin()->second.reason, "BrimletBrimlet Keep Awake");
        backend.release(*hold);
        EXPECT_TRUE(QTest::qWaitFor([&] { return desktops.active.empty(); }, 10000));
        EXPECT_EQ(desktops.uninhibited.size(), 1u);
    }
}

TEST_F(PowerBackendFixture, ARefusingScreenSaverFallsBackToThePortalAndNothingAnsweringIsNoHold) {
    // The common name stays registered but says no, which is a different path from the name being
    // absent.
    screenSaver->refuse = true;
    {
        FakeScreenSaver portal(FakeScreenSaver::portal());
        ASSERT_TRUE(acquire(Kind::display));
        EXPECT_EQ(screenSaver->inhibitCalls, 1);
        EXPECT_EQ(portal.active.size(), 1u);
    }
    // The portal went with the block above, so the refusing screen saver is all that is left.
    EXPECT_FALSE(acquire(Kind::display));
}

TEST_F(PowerBackendFixture, WakingEndsAKeepAwakeWhoseTimePassedDuringSleep) {
    Preferences prefs{std::make_shared<MemoryDefaultsStore>()};
    // With the display preference off the controller asks for a system hold, which is the kind the
    // fake logind can observe.
    prefs.setKeepAwakeDisplay(false);
    Date clock = Date::now();
    KeepAwakeController keepAwake(prefs, backend, [&] { return clock; });
    keepAwake.start(1800.0);
    QTRY_VERIFY_WITH_TIMEOUT(keepAwake.isActive(), 10000);
    EXPECT_TRUE(logind->isHeld(0));

    logind->sendPrepareForSleep(true);
    // The end lies 1800 s after the start and the clock jumps 3600 s, so on waking it is already
    // 1800 s past.
    clock = clock.adding(3600);
    logind->sendPrepareForSleep(false);
    QTRY_VERIFY_WITH_TIMEOUT(!keepAwake.isActive(), 10000);
    EXPECT_FALSE(logind->isHeld(0));
}

}  // namespace
}  // namespace brimlet::test
