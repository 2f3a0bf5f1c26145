/*
 * Drives HotKeyCenter against a fake system service that records registrations and lets a test
 * simulate a press. A slot being bound and being live are separate states: bound means a
 * combination is wanted, live means the service holds it, and a suspend ends the second while
 * keeping the first. A press arrives as a numeric id, which leads to a slot whose action runs on a
 * later turn of the event loop, whereas fire runs the action at once.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "app/kit/HotKeyCenter.h"
#include "support/PlatformFakes.h"

namespace brimlet::test {
namespace {

using Slot = HotKeyCenter::Slot;

const KeyCombo optionN = KeyCombo::optionN();
const KeyCombo optionV = KeyCombo::optionV();
const KeyCombo commandShiftT{17, KeyCombo::commandBit | KeyCombo::shiftBit, "T"};

struct HotKeyCenterTest : ::testing::Test {
    PlatformFakes fakes;
    FakeHotKeyService service;
    // Built from service, so it has to be declared after it; destruction in reverse order then
    // ends the center while the service still exists.
    HotKeyCenter center{service};
    int fired = 0;
};

TEST_F(HotKeyCenterTest, ReRegisteringASlotReplacesTheSystemRegistration) {
    center.registerSlot(Slot::toggle, optionN, [&] { fired = 1; });
    center.registerSlot(Slot::toggle, optionV, [&] { fired = 2; });
    // The toggle slot has id 1, so one unregistration of id 1 shows that optionN was let go before
    // optionV took over the same id.
    ASSERT_EQ(service.unregistrations, std::vector<uint32_t>{1});
    EXPECT_EQ(service.live.at(1), optionV);
    center.fire(1);
    EXPECT_EQ(fired, 2);
}

TEST_F(HotKeyCenterTest, NoCombinationUnbindsAndInstallsNoHandler) {
    center.registerSlot(Slot::tray, std::nullopt, [] {});
    EXPECT_FALSE(center.hasEventHandler());
    EXPECT_FALSE(service.onPressed);

    center.registerSlot(Slot::tray, optionN, [] {});
    center.registerSlot(Slot::tray, std::nullopt, [] {});
    EXPECT_FALSE(center.isBound(Slot::tray));
    EXPECT_TRUE(service.live.empty());
}

TEST_F(HotKeyCenterTest, RegisteringWhileSuspendedWaitsForResume) {
    center.suspend();
    center.registerSlot(Slot::focus, optionN, [&] { ++fired; });
    EXPECT_TRUE(center.isBound(Slot::focus));
    EXPECT_FALSE(center.isLive(Slot::focus));
    EXPECT_TRUE(service.registrations.empty());
    center.resume();
    EXPECT_TRUE(center.isLive(Slot::focus));
    EXPECT_EQ(service.live.at(4), optionN);
}

TEST_F(HotKeyCenterTest, SuspendTwiceThenResumeOnceRestoresEveryBinding) {
    center.registerSlot(Slot::toggle, optionN, [] {});
    center.registerSlot(Slot::clipboard, optionV, [] {});
    center.suspend();
    // Suspends do not add up: after two of them a single resume brings both bindings back.
    center.suspend();
    EXPECT_TRUE(service.live.empty());
    center.resume();
    EXPECT_EQ(service.live.size(), 2u);

    size_t registrations = service.registrations.size();
    center.resume();  // without a suspend: nothing
    EXPECT_EQ(service.registrations.size(), registrations);
}

TEST_F(HotKeyCenterTest, RefusedCombinationIsLoggedAndTheOthersStillWork) {
    service.taken = {optionV};
    center.registerSlot(Slot::toggle, optionN, [&] { ++fired; });
    center.registerSlot(Slot::clipboard, optionV, [] {});
    center.registerSlot(Slot::tray, commandShiftT, [] {});

    // A refused combination stays bound without being live, and that remembered binding is what
    // lets a later resume try it again.
    EXPECT_TRUE(center.isBound(Slot::clipboard));
    EXPECT_FALSE(center.isLive(Slot::clipboard));
    EXPECT_TRUE(center.isLive(Slot::toggle));
    EXPECT_TRUE(center.isLive(Slot::tray));
    ASSERT_EQ(fakes.logLines.size(), 1u);
    EXPECT_EQ(fakes.logLines[0], "BrimletBrimlet: could not register hotkey \u2325V (10)");

    // A suspend and resume tries the refused one again.
    service.taken.clear();
    center.suspend();
    center.resume();
    EXPECT_TRUE(center.isLive(Slot::clipboard));
}

TEST_F(HotKeyCenterTest, PressRunsTheActionOnALaterTurnAndUnknownIdsRunNothing) {
    center.registerSlot(Slot::toggle, optionN, [&] { fired = 1; });
    service.press(1);
    EXPECT_EQ(fired, 0) << "never inside the system's callback";
    // Rebound between the press and the task: the new action runs.
    center.registerSlot(Slot::toggle, optionN, [&] { fired = 2; });
    // The action is looked up when the queued task runs, not when the key is pressed, so fired
    // goes from 0 to 2 and never becomes 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 2);

    fired = 0;
    // Valid ids run from 1 to 5, so 0 and 6 are the nearest ones outside; both press and fire must
    // ignore them.
    for (uint32_t id : {0u, 6u}) service.press(id);
    QCoreApplication::processEvents();
    center.fire(0);
    center.fire(6);
    EXPECT_EQ(fired, 0);
}

TEST(HotKeySlot, RawValuesAreTheSystemIds) {
    EXPECT_FALSE(HotKeyCenter::slot(0));
    EXPECT_EQ(HotKeyCenter::slot(1), Slot::toggle);
    EXPECT_EQ(HotKeyCenter::slot(5), Slot::bookmark);
    EXPECT_FALSE(HotKeyCenter::slot(6));
}

}  // namespace
}  // namespace brimlet::test
