/*
 * Drives a panel view model through its public calls and checks its size, starting tab, opening,
 * closing, selecting and cycling. The view models made in a test share the fixture's preferences,
 * so a tab selected on one can decide where the next one starts. Status changes and haptic taps
 * come back through two callbacks that record into the fixture. Preferences that decide the
 * starting tab have to be set before the view model is built.
 */
#include <gtest/gtest.h>

#include "PanelTestPrefs.h"
#include "core/panel/BrimletViewModel.h"

using namespace brimlet;
using Status = BrimletViewModel::Status;

namespace {

struct ViewModelTest : ::testing::Test {
    test::PanelTestPrefs p;
    // Bound to a member of p, so p has to stay declared above it: members are initialised in
    // declaration order.
    Preferences& prefs = p.prefs;
    std::vector<Status> callbacks;
    int taps = 0;

    std::unique_ptr<BrimletViewModel> make(Size2D brimlet = {190, 24}) {
        auto vm = std::make_unique<BrimletViewModel>(7, brimlet, false, prefs);
        // Both callbacks capture the fixture, so a view model must not outlive the test that made
        // it.
        vm->onStatusChange = [this](Status s) { callbacks.push_back(s); };
        vm->hapticTap = [this] { ++taps; };
        return vm;
    }
};

}  // namespace

TEST_F(ViewModelTest, PanelSizeGrowsWithWideOrTallCutOuts) {
    // In every row the expected width is the cut-out's width plus 460, so 230 gives 690. Height
    // grows with what exceeds 32: at regular, 32 gives 244 and 38 gives 250; at large, 24 gives
    // 290 and 40 gives 298.
    struct Case {
        PanelSize size;
        Size2D brimlet, expected;
    } cases[] = {
        {PanelSize::regular, {200, 38}, {660, 250}}, {PanelSize::regular, {230, 32}, {690, 244}},
        {PanelSize::regular, {200, 32}, {660, 244}}, {PanelSize::compact, {120, 24}, {580, 214}},
        {PanelSize::large, {300, 24}, {760, 290}},   {PanelSize::large, {301, 40}, {761, 298}},
    };
    for (const auto& c : cases) {
        prefs.setPanelSize(c.size);
        auto vm = make(c.brimlet);
        EXPECT_EQ(vm->panelSize(), c.expected);
        EXPECT_EQ(vm->windowSize(), (Size2D{c.expected.width + 56, c.expected.height + 28}));
    }
}

TEST_F(ViewModelTest, StartsOnLastTabOrDefaultTabWhenVisible) {
    prefs.setLastTab(BrimletTab::notes);
    prefs.setDefaultTab(BrimletTab::tasks);
    EXPECT_EQ(make()->tab(), BrimletTab::notes);
    prefs.setRememberLastTab(false);
    EXPECT_EQ(make()->tab(), BrimletTab::tasks);
    // The default tab, tasks, is now disabled, so the first enabled tab takes over; with an empty
    // list that is home.
    prefs.setEnabledTabs({BrimletTab::calendar, BrimletTab::focus});
    EXPECT_EQ(make()->tab(), BrimletTab::calendar);
    prefs.setEnabledTabs({});
    EXPECT_EQ(make()->tab(), BrimletTab::home);
}

TEST_F(ViewModelTest, OpenWithHiddenTabOpensOnCurrentOrFirstVisible) {
    prefs.setEnabledTabs({BrimletTab::home, BrimletTab::notes});
    auto vm = make();
    vm->open(BrimletTab::agents);
    EXPECT_TRUE(vm->isOpen());
    EXPECT_EQ(vm->tab(), BrimletTab::home);
    EXPECT_EQ(callbacks, std::vector<Status>{Status::open});
    vm->close();

    prefs.setEnabledTabs({BrimletTab::notes, BrimletTab::focus});  // home no longer visible
    // Counting starts after the setup above, so only a write made by the next open() could show.
    int tabWrites = 0;
    auto sub = prefs.lastTabChanged().subscribe([&](const BrimletTab&) { ++tabWrites; });
    vm->open(BrimletTab::agents);
    EXPECT_EQ(vm->tab(), BrimletTab::notes);
    EXPECT_EQ(tabWrites, 0) << "correcting an invisible tab does not remember it";
}

TEST_F(ViewModelTest, OpenOnAnOpenPanelOnlySwitchesTabs) {
    auto vm = make();
    vm->open();
    // Forgets the first opening, so the final check covers just the two later open() calls.
    callbacks.clear();
    vm->open(BrimletTab::notes);
    EXPECT_EQ(vm->tab(), BrimletTab::notes);
    EXPECT_EQ(prefs.lastTab(), BrimletTab::notes);
    vm->open();
    EXPECT_EQ(vm->tab(), BrimletTab::notes);
    EXPECT_TRUE(callbacks.empty());
}

TEST_F(ViewModelTest, CloseClearsMarksAndOnlyActsWhenOpen) {
    auto vm = make();
    vm->close();
    EXPECT_TRUE(callbacks.empty());

    vm->open(BrimletTab::notes);
    vm->setPinned(true);
    vm->setDropTargeted(true);
    vm->openedByDrag = true;
    vm->close();
    EXPECT_FALSE(vm->isOpen());
    EXPECT_FALSE(vm->isPinned());
    EXPECT_FALSE(vm->isDropTargeted());
    EXPECT_FALSE(vm->openedByDrag);
    EXPECT_EQ(vm->tab(), BrimletTab::notes);  // rememberLastTab is on
    EXPECT_EQ(callbacks, (std::vector<Status>{Status::open, Status::closed}));
}

TEST_F(ViewModelTest, ForgettingTheLastTabReopensOnTheDefault) {
    prefs.setRememberLastTab(false);
    prefs.setDefaultTab(BrimletTab::calendar);
    auto vm = make();
    // The selection is stored even while remembering is off. Closing goes back to calendar, yet
    // the last panel below starts on notes.
    vm->open(BrimletTab::notes);
    vm->close();
    EXPECT_EQ(vm->tab(), BrimletTab::calendar);
    // A new panel starts on the tab last selected on any panel when remembering.
    prefs.setRememberLastTab(true);
    EXPECT_EQ(make()->tab(), BrimletTab::notes);
}

TEST_F(ViewModelTest, SelectingTheCurrentTabWritesNothing) {
    auto vm = make();
    int writes = 0;
    auto sub = prefs.lastTabChanged().subscribe([&](const BrimletTab&) { ++writes; });
    vm->select(vm->tab());
    EXPECT_EQ(writes, 0);
    vm->select(BrimletTab::focus);
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(vm->isOpen()) << "select never opens";
}

TEST_F(ViewModelTest, CycleWrapsAndTapsOnlyWhenItMoves) {
    prefs.setEnabledTabs({BrimletTab::home, BrimletTab::tray, BrimletTab::notes});
    auto vm = make();
    vm->select(BrimletTab::notes);
    // Notes is last of three, so +1 wraps to home and -1 wraps back. The two moves give two taps;
    // select() adds none.
    vm->cycleTab(+1);
    EXPECT_EQ(vm->tab(), BrimletTab::home);
    vm->cycleTab(-1);
    EXPECT_EQ(vm->tab(), BrimletTab::notes);
    EXPECT_EQ(taps, 2);

    // select() accepts a tab that is not visible, but cycling from it has no position to start
    // from, so it neither moves nor taps.
    vm->select(BrimletTab::calendar);  // not visible
    vm->cycleTab(+1);
    EXPECT_EQ(vm->tab(), BrimletTab::calendar);
    EXPECT_EQ(taps, 2);
}
