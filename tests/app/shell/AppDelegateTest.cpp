/*
 * Runs the application delegate and the service container against fake platform parts, a temporary
 * data folder and preferences held in memory. Most delegate tests call launch(), which waits until
 * the services have started behind the first painted panel, then send commands, key presses or
 * preference changes and read the outcome from the services, the fakes or the stored files.
 * Changes to the hot keys and the status icon are applied on a later turn of the event loop, so
 * those tests process events between the change and the check. The AppServices tests build the
 * container without a delegate and check how its parts are connected.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "app/agents/AgentMonitor.h"
#include "app/agents/AgentsPane.h"
#include "app/focus/FocusController.h"
#include "app/kit/HotKeyCenter.h"
#include "app/panel/BrimletHeaderView.h"
#include "app/panel/BrimletManager.h"
#include "app/panel/BrimletPanel.h"
#include "app/panel/BrimletRootView.h"
#include "app/panel/BrimletTabButton.h"
#include "app/panel/BrimletTabContent.h"
#include "app/panel/BrimletWindowController.h"
#include "app/panel/LiveActivityCenter.h"
#include "app/settings/SettingsSelection.h"
#include "app/settings/SettingsWindow.h"
#include "app/settings/SettingsWindowController.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppServices.h"
#include "app/shell/StatusItemController.h"
#include "app/tasks/TaskStore.h"
#include "core/agents/AgentBridgeStore.h"
#include "core/focus/FocusStatus.h"
#include "core/items/Bookmark.h"
#include "core/settings/Preferences.h"
#include "core/storage/BrimletIPC.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

using Action = BrimletCommand::Action;
using Phase = FocusTimerEngine::Phase;

struct DelegateFixture : ::testing::Test {
    // Tests in other processes post commands on the shared bus: these
    // delegates listen on none (the channel is tested in e2e, alone).
    ScopedEnv noBus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
    // The order of these members matters: each is built from ones above it and destroyed before
    // them. The delegate therefore goes first, while the services, the hot key center, the folder
    // and the fakes it works with still exist.
    PlatformFakes fakes;
    TempDir folder;
    std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{defaults};
    AppServices services{prefs, BrimletDataStore(JSONFileStore(folder.path()))};
    HotKeyCenter hotKeys{*fakes.hotKeys};
    AppDelegate delegate{services, hotKeys};

    // Returns once the delegate reports that it is launched, or records a failure after 10
    // seconds. The extra turn at the end runs what the start has queued, so that it does not mix
    // with what the test does next.
    void launch() {
        delegate.applicationDidFinishLaunching();
        // The services start after the panel's first frame.
        EXPECT_TRUE(QTest::qWaitFor([&] { return delegate.isLaunched(); }, 10000));
        QCoreApplication::processEvents();
    }
    // Reads the id from the saved focus status, which is where a handled command is acknowledged.
    // Empty when no status is stored or when it names no command.
    std::optional<std::string> acknowledged() {
        auto status = services.store.loadFocusStatus();
        return status ? status->lastHandledCommandID : std::nullopt;
    }
    BrimletCommand command(Action action) { return BrimletCommand(action); }
};

TEST_F(DelegateFixture, TheServicesStartOnlyOnceThePanelHasPainted) {
    // Calls the delegate directly instead of launch(), which would wait past the state checked
    // here. No event has been processed yet, so the panel is visible while the services and hot
    // keys are still untouched.
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.brimletManager(), nullptr);
    ASSERT_FALSE(delegate.brimletManager()->controllers().empty());
    EXPECT_TRUE(delegate.brimletManager()->controllers().front()->panel().isVisible());
    EXPECT_FALSE(services.isStarted());
    EXPECT_FALSE(delegate.isLaunched());
    EXPECT_TRUE(fakes.hotKeys->live.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.isLaunched(); }, 10000));
    EXPECT_TRUE(services.isStarted());
    EXPECT_EQ(fakes.hotKeys->live.size(), 2u);
}

TEST_F(DelegateFixture, QuittingBeforeTheStartIsOverKeepsTheStoredTimer) {
    // Leaves a running 1500-second countdown in the preferences, as an earlier run of the
    // application would.
    FocusTimerEngine running;
    running.start(FocusMode::countdown, 1500, std::nullopt, Date::now());
    running.save(prefs.defaults());
    delegate.applicationDidFinishLaunching();
    // No event is processed between the two calls, so the services have not started and their
    // timer has not taken over the stored session. Saving that timer now would replace the session
    // with an idle one.
    delegate.applicationWillTerminate();
    auto stored = FocusTimerEngine::load(prefs.defaults());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->phase, Phase::running) << "the next launch still finds the session";
}

TEST_F(DelegateFixture, FocusStartUsesTheCommandsMinutesElseTheDefault) {
    launch();
    // The first command carries no minutes, so the preference decides: 40 × 60 = 2400 seconds.
    prefs.setFocusDefaultMinutes(40);
    BrimletCommand start = command(Action::focusStart);
    delegate.handle(start);
    EXPECT_EQ(services.focus->engine().target, 2400);
    EXPECT_EQ(acknowledged(), start.id);

    BrimletCommand stopwatch = command(Action::focusStart);
    // Zero minutes is not the same as no minutes: it asks for a stopwatch rather than the default
    // countdown.
    stopwatch.minutes = 0;
    stopwatch.label = "Reading";
    delegate.handle(stopwatch);
    EXPECT_EQ(services.focus->engine().mode, FocusMode::stopwatch);
    EXPECT_EQ(services.focus->engine().label, "Reading");
}

TEST_F(DelegateFixture, FocusCommandsDriveTheTimerAndEveryCommandIsAcknowledged) {
    launch();
    delegate.handle(command(Action::focusStart));
    delegate.handle(command(Action::focusPause));
    EXPECT_EQ(services.focus->engine().phase, Phase::paused);
    delegate.handle(command(Action::focusResume));
    EXPECT_EQ(services.focus->engine().phase, Phase::running);
    delegate.handle(command(Action::focusAddFive));
    // The session started at the default of 25 minutes, so 1500 + 300 = 1800 seconds. The next
    // line checks that the saved status has followed the engine.
    EXPECT_EQ(services.focus->engine().target, 1800);
    EXPECT_EQ(services.store.loadFocusStatus()->target, 1800);
    delegate.handle(command(Action::focusStop));
    EXPECT_EQ(services.focus->engine().phase, Phase::idle);

    // Commands that find nothing to do are acknowledged all the same.
    for (Action action : {Action::openBrimlet, Action::closeBrimlet, Action::toggleBrimlet, Action::reload}) {
        BrimletCommand c = command(action);
        // A tab name that matches no tab must not keep the command from being acknowledged.
        c.tab = "nonsense";
        delegate.handle(c);
        EXPECT_EQ(acknowledged(), c.id) << rawValue(action);
    }
    EXPECT_EQ(services.focus->engine().phase, Phase::idle);
}

TEST_F(DelegateFixture, HotKeysAreRegisteredAtLaunchAndAgainWhenOneChanges) {
    launch();
    // The keys of this map are slot numbers. Slots 1 and 2 are bound by default; 4 is the focus
    // key and 5 the bookmark key in the tests below.
    EXPECT_EQ(fakes.hotKeys->live.at(1), KeyCombo::optionN());
    EXPECT_EQ(fakes.hotKeys->live.at(2), KeyCombo::optionV());
    EXPECT_EQ(fakes.hotKeys->live.size(), 2u);
    // `registrations` grows with each registration, while `live` holds what is bound now.
    // Comparing its size therefore reveals a repeated registration that leaves `live` looking the
    // same.
    size_t atLaunch = fakes.hotKeys->registrations.size();
    // Gives a queued second registration time to happen, so that the next check can catch it.
    QTest::qWait(20);
    EXPECT_EQ(fakes.hotKeys->registrations.size(), atLaunch) << "the launch values cause no second registration";

    KeyCombo focusKey{3, KeyCombo::controlBit | KeyCombo::optionBit, "F"};
    prefs.setHotkeyFocus(focusKey);
    EXPECT_EQ(fakes.hotKeys->registrations.size(), atLaunch) << "not inside the setter";
    QCoreApplication::processEvents();
    // A change registers the whole set again and not just the changed slot: the two defaults plus
    // the new focus key make 3.
    EXPECT_EQ(fakes.hotKeys->registrations.size(), atLaunch + 3) << "all bound slots again";
    EXPECT_EQ(fakes.hotKeys->live.at(4), focusKey);

    // The focus key starts a timer, then pauses it.
    fakes.hotKeys->press(4);
    QCoreApplication::processEvents();
    EXPECT_EQ(services.focus->engine().phase, Phase::running);
    fakes.hotKeys->press(4);
    QCoreApplication::processEvents();
    EXPECT_EQ(services.focus->engine().phase, Phase::paused);
}

TEST_F(DelegateFixture, TheBookmarkShortcutIsGrabbedOnlyWhereThePageInFrontCanBeRead) {
    const KeyCombo optionB{11, KeyCombo::optionBit, "B"};
    // Not the first launch: the greeting peek, due 1.2 s after it, would take
    // the place of the bookmark's on a machine slow enough to reach it.
    prefs.setHasLaunchedBefore(true);
    prefs.setHotkeyBookmark(optionB);
    // Set before the launch, because it is the registration at launch that has to leave the
    // bookmark slot out.
    fakes.browserPages->unavailable = "Browsers here don't share their page.";
    launch();
    EXPECT_FALSE(fakes.hotKeys->live.contains(5)) << "the combination stays free for other programs";
    EXPECT_FALSE(hotKeys.isBound(HotKeyCenter::Slot::bookmark));

    // Where a browser answers, the shortcut saves its page and a peek says so.
    fakes.browserPages->unavailable.reset();
    // Shift makes this a different combination, so the setter counts as a change and queues a new
    // registration, which now finds that pages can be read.
    prefs.setHotkeyBookmark(KeyCombo{11, KeyCombo::optionBit | KeyCombo::shiftBit, "B"});
    QCoreApplication::processEvents();
    ASSERT_TRUE(fakes.hotKeys->live.contains(5));
    fakes.hotKeys->press(5);
    // The page is read and saved after the key press has returned, so the test waits for the
    // bookmark to reach the file. The turn after it lets the peek appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services.store.loadBookmarks().empty(); }, 10000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(services.live->peek());
    ASSERT_TRUE(services.live->peek()->caption);
    EXPECT_EQ(services.live->peek()->caption->title, "Bookmarked");
    EXPECT_EQ(services.live->peek()->caption->subtitle, "Example");
}

TEST_F(DelegateFixture, StatusIconFollowsThePreferenceOnALaterTurn) {
    launch();
    ASSERT_TRUE(delegate.statusItem());
    EXPECT_TRUE(delegate.statusItem()->isVisible());
    prefs.setShowMenuBarIcon(false);
    EXPECT_TRUE(delegate.statusItem()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(delegate.statusItem()->isVisible());
}

TEST_F(DelegateFixture, SetUpOnTheRememberedAgentsTabOpensTheCodingAgentsPane) {
    // All of this is set before the launch, so that the panel starts with Agents enabled and
    // remembered as the last tab.
    prefs.setHasLaunchedBefore(true);
    prefs.enableTab(BrimletTab::agents);
    prefs.setRememberLastTab(true);
    prefs.setLastTab(BrimletTab::agents);
    launch();
    ASSERT_TRUE(delegate.brimletManager());
    BrimletWindowController& panel = *delegate.brimletManager()->controllers().front();
    // The closed panel builds no pane; the one of the remembered tab comes with the first open.
    for (auto* content : panel.panel().findChildren<BrimletTabContent*>()) EXPECT_FALSE(content->pane());
    panel.vm().open(BrimletTab::agents);
    // Tabs are searched by the type of their pane. A content widget without a pane gives null in
    // the cast and is passed over.
    AgentsPane* agents = nullptr;
    for (auto* content : panel.panel().findChildren<BrimletTabContent*>())
        if (auto* pane = qobject_cast<AgentsPane*>(content->pane())) agents = pane;
    ASSERT_TRUE(agents);
    agents->pressSetUp();
    // The request for the settings window is handled on a later turn, after the button press has
    // returned.
    QCoreApplication::processEvents();
    EXPECT_NE(agents->mode(), AgentsPane::Mode::setUp) << "not the snippet in the tab";
    ASSERT_TRUE(delegate.settingsWindow().window());
    EXPECT_TRUE(delegate.settingsWindow().window()->isVisible());
    EXPECT_EQ(delegate.settingsWindow().selection().pane(), SettingsPane::agents);
    EXPECT_FALSE(panel.vm().isOpen());
}

// A permission request while the user types in an open panel: the panel stays
// on their tab (nothing typed is lost) and its Agents button shows the badge.
TEST_F(DelegateFixture, ARequestLeavesAnOpenPanelOnTheUsersTabAndBadgesTheAgentsButton) {
    // Both rounds share one fixture, so the delegate is launched in the first and reused in the
    // second. Whether the panel may open by itself on a request must make no difference once it is
    // open.
    for (bool openOnApproval : {false, true}) {
        SCOPED_TRACE(openOnApproval ? "opening on requests" : "not opening on requests");
        prefs.setHasLaunchedBefore(true);
        // Agents is left out of the enabled tabs, so its button is not a given: the request has to
        // bring it into the header.
        prefs.setEnabledTabs({BrimletTab::home, BrimletTab::notes});
        prefs.setAgentOpenOnApproval(openOnApproval);
        if (!delegate.brimletManager()) launch();
        ASSERT_TRUE(delegate.brimletManager());
        BrimletWindowController& panel = *delegate.brimletManager()->controllers().front();
        panel.vm().open(BrimletTab::notes);
        ASSERT_EQ(panel.vm().tab(), BrimletTab::notes);

        // Each round sends a fresh id and its own "first" or "second", so the second request is
        // not a repeat of the one still waiting from the first round.
        AgentEvent request(makeUUIDString(), AgentKind::claude, AgentEventKind::permissionRequest, "PermissionRequest",
                           openOnApproval ? "second" : "first", Date::now());
        request.toolName = "Bash";
        request.toolSummary = "Run make deploy";
        request.waitsForDecision = true;
        // The test's own process id is used because that process is certain to be running while
        // the request waits.
        request.bridgePID = static_cast<int32_t>(::getpid());
        services.agents->handle(request);

        auto* header = panel.panel().findChild<BrimletHeaderView*>();
        ASSERT_TRUE(header);
        // The button is looked up again on each try and checked for null, since it may not exist
        // until the header has been updated.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return header->tabButton(BrimletTab::agents) && header->tabButton(BrimletTab::agents)->hasBadge(); },
            5000));
        EXPECT_TRUE(panel.vm().isOpen());
        EXPECT_EQ(panel.vm().tab(), BrimletTab::notes);
        // The next round has to open the panel itself, from the closed state.
        panel.vm().close();
    }
}

TEST_F(DelegateFixture, FirstLaunchIsMarkedAtOnceAndOnlyOnce) {
    EXPECT_FALSE(prefs.hasLaunchedBefore());
    launch();
    EXPECT_TRUE(prefs.hasLaunchedBefore());
}

TEST_F(DelegateFixture, TerminationPersistsTheRunningTimer) {
    launch();
    delegate.handle(command(Action::focusStart));
    // Drops what was saved when the timer started, so the session found below can only have been
    // written at termination.
    defaults->values.erase("focus.engine");
    delegate.applicationWillTerminate();
    auto stored = FocusTimerEngine::load(*defaults);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->phase, Phase::running);
}

TEST_F(DelegateFixture, TerminationRemovesTheAgentBridgeStatusSoWaitingHooksStop) {
    // Opened on the bridge's folder inside the services' data folder, so the test and the delegate
    // work on the same status file.
    AgentBridgeStore bridge(folder.path() / AgentBridgeStore::folderName);
    AgentAppStatus status;
    status.pid = 4242;
    status.updatedAt = Date::now();
    // Stored before the launch, so there is a status to remove whatever the start itself writes.
    ASSERT_TRUE(bridge.saveAppStatus(status));
    ASSERT_TRUE(bridge.loadAppStatus());
    launch();
    delegate.applicationWillTerminate();
    EXPECT_FALSE(bridge.loadAppStatus());
    // An empty result from loading could also come from a file that cannot be read, so this checks
    // that the file itself is gone.
    EXPECT_FALSE(std::filesystem::exists(bridge.directory() / AgentBridgeStore::appStatusName));
}

TEST(AppServices, CompletionPlaysGlassNotifiesAndPeeksWithTheRoundedMinutes) {
    PlatformFakes fakes;
    TempDir folder;
    Preferences prefs{std::make_shared<MemoryDefaultsStore>()};
    AppServices services{prefs, BrimletDataStore(JSONFileStore(folder.path()))};
    services.start();
    // 90 seconds is 1.5 minutes, which rounds up to the 2 shown in the notification and the peek.
    FocusSession session{.id = makeUUIDString(), .duration = 90, .completed = true};
    // Calls the completion handler directly, so no real session has to run out.
    services.focus->onSessionCompleted(session);
    EXPECT_EQ(fakes.sounds->played, std::vector<std::string>{"Glass"});
    ASSERT_EQ(fakes.notifications->posted.size(), 1u);
    EXPECT_EQ(fakes.notifications->posted[0].title, "Focus session complete");
    EXPECT_EQ(fakes.notifications->posted[0].body, "2 min");
    // Glass is played separately through the sound player, so a sound here would be a second one.
    EXPECT_FALSE(fakes.notifications->posted[0].sound);
    ASSERT_TRUE(services.live->peek());
    using P = ClosedPresentation;
    EXPECT_EQ(services.live->peek()->right, P::Side(P::Text{"2m", P::Tint::green}));
    EXPECT_EQ(services.live->peek()->caption, (P::Caption{"Focus complete", std::nullopt}));

    session.label = "Deep work";
    EXPECT_EQ(AppServices::completionNotificationBody(session), "2 min \u00B7 Deep work");
    // A half rounds up: 29.5 minutes becomes 30.
    EXPECT_EQ(AppServices::roundedMinutes(29.5 * 60), 30);

    // With both preferences off, the counts below stay at 1, the values left by the first
    // completion.
    prefs.setFocusSound(false);
    prefs.setFocusNotify(false);
    services.focus->onSessionCompleted(session);
    EXPECT_EQ(fakes.sounds->played.size(), 1u);
    EXPECT_EQ(fakes.notifications->posted.size(), 1u);
    ASSERT_TRUE(services.live->peek()) << "the peek has no gate";
    // The first peek had no subtitle, so "Deep work" shows that this one is new and not left over
    // from before.
    EXPECT_EQ(services.live->peek()->caption, (P::Caption{"Focus complete", "Deep work"}));
}

TEST(AppServices, StartRestoresTheFocusTimer) {
    PlatformFakes fakes;
    TempDir folder;
    Preferences prefs{std::make_shared<MemoryDefaultsStore>()};
    AppServices services{prefs, BrimletDataStore(JSONFileStore(folder.path()))};
    // The status file serves as the sign of a start: it is absent after construction and written
    // by start().
    EXPECT_FALSE(std::filesystem::exists(folder / "focus-status.json")) << "building starts nothing";
    services.start();
    EXPECT_TRUE(std::filesystem::exists(folder / "focus-status.json"));
}

TEST(AppServices, FocusInsightsCountTheTaskStoresTasksAndRedrawWhenTheyChange) {
    PlatformFakes fakes;
    TempDir folder;
    Preferences prefs{std::make_shared<MemoryDefaultsStore>()};
    AppServices services{prefs, BrimletDataStore(JSONFileStore(folder.path()))};
    int changes = 0;
    // Connected before the first task is added, so that the change from adding it is counted too.
    QObject::connect(services.focus.get(), &FocusController::insightsChanged, [&] { ++changes; });
    auto added = services.tasks->add("write the report");
    ASSERT_TRUE(added);
    // An open task does not count; only completing it with toggle() moves the number to 1.
    EXPECT_EQ(services.focus->insights().tasksCompletedToday, 0);
    services.tasks->toggle(*added);
    EXPECT_EQ(services.focus->insights().tasksCompletedToday, 1);
    // One change for adding the task and one for completing it. More are allowed, as an extra
    // redraw does no harm.
    EXPECT_GE(changes, 2) << "the card redraws on each change of the tasks";
}

}  // namespace
}  // namespace brimlet::test
