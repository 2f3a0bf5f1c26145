/*
 * Tests the settings panes that act on more than preferences: the reset, the login item, clipboard
 * history, MCP setup, tray warnings, focus history and agent hooks. A test clicks the pane's real
 * controls, then looks for the effect in the service, the settings store, the system clipboard or
 * a file on disk, and checks that the pane shows it. Dialogs are replaced through functions shared
 * by the whole process, so a test that swaps one saves the old function and puts it back. Panes
 * and services share the fixture's preferences, which is how a change on one side reaches the
 * other.
 */
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "SettingsFixture.h"
#include "app/agents/AgentMonitor.h"
#include "app/focus/FocusController.h"
#include "app/items/ClipboardMonitor.h"
#include "app/kit/TrayAvailability.h"
#include "app/settings/AISettings.h"
#include "app/settings/AgentSettings.h"
#include "app/settings/ClipboardSettings.h"
#include "app/settings/FocusSettings.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/WelcomeSettings.h"
#include "core/focus/FocusSession.h"
#include "core/mcp/MCPClientSetup.h"
#include "core/settings/SettingsReset.h"
#include "fakes/FakeLoginItem.h"
#include "support/AppProcess.h"

namespace brimlet::test {
namespace {

struct ServicePanes : SettingsFixture {};

// The services' own bookkeeping, which a reset of the settings must not forget.
const char* const bookkeepingKeys[] = {"reminders.calendarID", "reminders.lastSync", "tasks.deletedReminderIDs",
                                       "tasks.lastReminderCheck", "focus.engine"};

// The question is answered with no first and yes second, on the same data, so the first half also
// proves that the click alone deletes nothing.
TEST_F(ServicePanes, ResetKeepsOnlyTheServicesBookkeepingAndCancelKeepsEverything) {
    for (std::string_view key : bookkeepingKeys) defaults->set(key, JSONValue("kept"));
    prefs.setOpenOnHover(false);
    prefs.setHotkeyToggle(std::nullopt);
    auto view = pane(SettingsPane::general);
    auto* general = qobject_cast<GeneralSettings*>(view.get());
    // Kept to be put back after the second click, since the function is shared with other tests.
    auto saved = GeneralSettings::askToReset();
    GeneralSettings::askToReset() = [] { return false; };
    click(view->findChild<QPushButton*>("resetAllSettings"));
    EXPECT_EQ(stored("openOnHover"), JSONValue(false));
    GeneralSettings::askToReset() = [] { return true; };
    click(view->findChild<QPushButton*>("resetAllSettings"));
    GeneralSettings::askToReset() = saved;
    // The key must be gone, not rewritten with its default value.
    EXPECT_EQ(stored("openOnHover"), std::nullopt);
    EXPECT_EQ(stored("hotkeyToggle"), std::nullopt);
    for (std::string_view key : bookkeepingKeys) EXPECT_EQ(stored(key), JSONValue("kept")) << key;
    // The window keeps showing the values in memory until the next start.
    EXPECT_FALSE(view->findChild<QCheckBox*>("openOnHover")->isChecked());
    // Memory and file disagree on purpose here: the stored key was removed, yet the running
    // preferences still answer false.
    EXPECT_FALSE(prefs.openOnHover());
    (void)general;
}

// A click flips the check box by itself, so its state proves little until it is compared with the
// login item, which the fake records.
TEST_F(ServicePanes, LaunchAtLoginShowsTheRealStateAfterEveryChange) {
    auto view = pane(SettingsPane::general);
    auto* general = qobject_cast<GeneralSettings*>(view.get());
    QCheckBox* toggle = general->launchAtLoginToggle();
    EXPECT_FALSE(toggle->isChecked());
    click(toggle);
    EXPECT_TRUE(fakes.loginItem->enabled);
    EXPECT_TRUE(toggle->isChecked());
    click(toggle);
    EXPECT_FALSE(fakes.loginItem->enabled);
    // A registration that fails falls back to off.
    fakes.loginItem->failure = "no autostart folder";
    // The click turns the box on, the registration fails, and the pane has to turn it off again to
    // match the login item.
    click(toggle);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(fakes.loginItem->enabled);
}

TEST_F(ServicePanes, TheClipboardMonitorFollowsPersistenceWithNoPaneShown) {
    // The monitor has to be running to notice the change, as no clipboard pane is opened in this
    // test.
    services.start();
    QCoreApplication::processEvents();
    auto history = folder / "data" / "clipboard.json";
    // Written after the start, so the file is known to exist before persistence is switched off.
    writeFile(history, "{\"entries\":[]}");
    prefs.setClipboardPersist(false);
    ASSERT_TRUE(waitUntil([&] {
        // The removal may be waiting in the event queue, so events are handled on every check.
        QCoreApplication::processEvents();
        return !std::filesystem::exists(history);
    }));
}

TEST_F(ServicePanes, ClearHistoryKeepsPinnedEntries) {
    ClipboardMonitor& history = *services.clipboard;
    // The clipboard holds one thing at a time, so it is polled after each copy; one poll at the
    // end would find only "last".
    for (const char* copied : {"first", "pinned", "last"}) {
        fakes.pasteboard->copy({{"text/plain"}, {}, copied, std::nullopt});
        history.poll();
    }
    ASSERT_EQ(history.entries().size(), 3u);
    // The middle one of three is "pinned" whether the newest entry comes first or last.
    history.togglePin(history.entries()[1]);
    auto view = pane(SettingsPane::clipboard);
    click(view->findChild<QPushButton*>("clearHistory"));
    ASSERT_EQ(history.entries().size(), 1u);
    EXPECT_EQ(history.entries()[0].text, "pinned");
    EXPECT_TRUE(history.entries()[0].isPinned);
}

TEST_F(ServicePanes, ExclusionsAreTrimmedNeverDoubledAndRemovedOneAtATime) {
    prefs.setClipboardExcludedApps({"org.keepassxc.KeePassXC"});
    auto view = pane(SettingsPane::clipboard);
    auto* clipboard = qobject_cast<ClipboardSettings*>(view.get());
    QLineEdit* field = clipboard->exclusionField();
    // Blank characters alone do not count as an identifier, so the button stays disabled.
    QTest::keyClicks(field, "  \t ");
    EXPECT_FALSE(clipboard->addButton()->isEnabled());
    field->clear();
    QTest::keyClicks(field, " \tcom.example.Secret \t");
    QTest::keyClick(field, Qt::Key_Return);
    // The blanks around the name are gone, and the new entry follows the existing one.
    EXPECT_EQ(stored("clipboardExcludedApps"), JSONValue::array({"org.keepassxc.KeePassXC", "com.example.Secret"}));
    // A successful addition empties the field; the refused duplicate below leaves its text in
    // place.
    EXPECT_EQ(field->text(), "");
    QTest::keyClicks(field, "com.example.Secret");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "com.example.Secret");  // already listed: unchanged
    EXPECT_EQ(prefs.clipboardExcludedApps().size(), 2u);
    // Chosen applications: the one already listed is skipped, the rest appended in order.
    auto saved = ClipboardSettings::chooseDesktopFiles();
    // Four files for four cases: a new application, one already listed, one from another folder,
    // and a file that is no desktop entry. The first and third are added under their file names
    // without folder and ending, so /opt/x/firefox.desktop becomes firefox.
    ClipboardSettings::chooseDesktopFiles() = [] {
        return QStringList{"/usr/share/applications/org.gnome.Maps.desktop",
                           "/usr/share/applications/com.example.Secret.desktop", "/opt/x/firefox.desktop",
                           "/tmp/readme.txt"};
    };
    click(view->findChild<QPushButton*>("chooseApp"));
    ClipboardSettings::chooseDesktopFiles() = saved;
    // Text left in the field by the refused duplicate is not touched by choosing applications.
    EXPECT_EQ(field->text(), "com.example.Secret");
    EXPECT_EQ(stored("clipboardExcludedApps"),
              JSONValue::array({"org.keepassxc.KeePassXC", "com.example.Secret", "org.gnome.Maps", "firefox"}));
    // Each row's button carries the identifier in its object name, so exactly one entry is removed
    // and the others keep their order.
    click(view->findChild<QPushButton*>("remove.com.example.Secret"));
    EXPECT_EQ(stored("clipboardExcludedApps"),
              JSONValue::array({"org.keepassxc.KeePassXC", "org.gnome.Maps", "firefox"}));
    render(*view, QStringLiteral("clipboard-exclusions"));
}

// The pane must show and copy exactly what MCPClientSetup builds for this executable, with no
// wording of its own.
TEST_F(ServicePanes, TheCopiedMCPCommandAndSnippetAreTheSafeOnes) {
    auto view = pane(SettingsPane::ai);
    auto* ai = qobject_cast<AISettings*>(view.get());
    std::string executable = MCPClientSetup::executablePath();
    EXPECT_EQ(ai->command().toStdString(), MCPClientSetup::claudeCommand(executable));
    EXPECT_EQ(ai->snippet().toStdString(), MCPClientSetup::configSnippet(executable));
    click(ai->copyButton("cli"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), ai->command());
    EXPECT_EQ(ai->copyButton("cli")->text(), "Copied");
    click(ai->copyButton("json"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), ai->snippet());
    // Only the button pressed last says "Copied"; copying the snippet sets the command's button
    // back.
    EXPECT_EQ(ai->copyButton("cli")->text(), "Copy");
    EXPECT_EQ(ai->copyButton("json")->text(), "Copied");
    render(*view, QStringLiteral("ai"));
}

// Without a tray the icon's switch says so and where its actions live, and the
// word goes as soon as a tray appears.
TEST_F(ServicePanes, TheIconsSwitchSaysWhenTheDesktopHasNoTray) {
    bool tray = false;
    // The probe reads the local variable by reference, so changing it later changes the answer
    // without a new probe.
    TrayAvailability::shared().setProbe([&tray] { return tray; });
    auto general = pane(SettingsPane::general);
    auto welcome = pane(SettingsPane::welcome);
    QCoreApplication::processEvents();
    QWidget* warning = general->findChild<QWidget*>("noTrayWarning");
    QWidget* tip = welcome->findChild<QWidget*>("noTrayTip");
    // Both warnings must exist even when hidden, because they are checked again after the tray
    // appears.
    ASSERT_TRUE(warning && tip);
    EXPECT_TRUE(warning->isVisibleTo(general.get()));
    EXPECT_TRUE(tip->isVisibleTo(welcome.get()));
    render(*general, QStringLiteral("general-without-tray"));
    tray = true;
    // Changing the variable tells nobody; the recheck runs the probe again and lets both open
    // panes hear of it.
    TrayAvailability::shared().recheck();
    QCoreApplication::processEvents();
    EXPECT_FALSE(warning->isVisibleTo(general.get()));
    EXPECT_FALSE(tip->isVisibleTo(welcome.get()));
    // The shared object outlives this test, so the probe that refers to the local variable has to
    // be replaced before the variable goes away.
    TrayAvailability::shared().setProbe([] { return true; });
}

TEST_F(ServicePanes, TheWelcomeTipFollowsTheShortcutsAndItsButtonsSwitchPanes) {
    auto view = pane(SettingsPane::welcome);
    // Finds the label again on each call, so the text is the one shown at that moment.
    auto text = [&](const char* name) { return view->findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(text("shortcutTitle"), "Press Alt+N");
    EXPECT_EQ(text("shortcutText"), "Toggle the brimlet from anywhere. Alt+V opens clipboard history.");
    // Without a toggle shortcut the title falls back to general words, while the text below it
    // still names the clipboard one.
    prefs.setHotkeyToggle(std::nullopt);
    // The command bit is written as Super here, which gives Ctrl+Super+C.
    prefs.setHotkeyClipboard(KeyCombo{8, KeyCombo::controlBit | KeyCombo::commandBit, "C"});
    QCoreApplication::processEvents();
    EXPECT_EQ(text("shortcutTitle"), "Press your shortcut");
    EXPECT_EQ(text("shortcutText"), "Toggle the brimlet from anywhere. Ctrl+Super+C opens clipboard history.");
    prefs.setHotkeyClipboard(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(text("shortcutText"), "Toggle the brimlet from anywhere. Another shortcut opens clipboard history.");
    render(*view, QStringLiteral("welcome"));
    click(view->findChild<QPushButton*>("reviewPermissions"));
    // The buttons only change the shared selection; the welcome view itself stays open for the
    // second click.
    EXPECT_EQ(selection.pane(), SettingsPane::permissions);
    click(view->findChild<QPushButton*>("customizeTabs"));
    EXPECT_EQ(selection.pane(), SettingsPane::tabs);
}

TEST_F(ServicePanes, FocusFiguresAndTheHistoryClearing) {
    // Only 1 takes the singular, so 0 reads "0 days".
    EXPECT_EQ(FocusSettings::streakText(1), "1 day");
    EXPECT_EQ(FocusSettings::streakText(0), "0 days");
    EXPECT_EQ(FocusSettings::streakText(12), "12 days");
    // A local list is described without its name, and a missing count drops the "open" part
    // instead of showing 0.
    EXPECT_EQ(FocusSettings::listSummary(true, "Local", 3), "On this computer only \u00B7 3 open");
    EXPECT_EQ(FocusSettings::listSummary(false, "Nextcloud", std::nullopt), "In Nextcloud");

    {
        // The scope closes this pane before the one with a history is made.
        auto empty = pane(SettingsPane::focus);
        EXPECT_EQ(empty->findChild<QLabel*>("sessionsRecorded")->text(), "0");
        EXPECT_FALSE(empty->findChild<QPushButton*>("clearFocusHistory")->isEnabled());
    }
    // A controller over a history of one session.
    BrimletDataStore store(JSONFileStore(folder / "history"));
    // The session began an hour ago and lasted 1500 seconds, so it ended 2100 seconds ago and lies
    // wholly in the past.
    Date start = Date::now().adding(-3600);
    ASSERT_TRUE(store.appendFocusSession(FocusSession{"6E8C3A1B-0000-4000-8000-000000000001", start, start.adding(1500),
                                                      1500, FocusMode::countdown, std::string("Reading"), true}));
    // Made after the session is stored, so its history already has one entry when the pane opens.
    FocusController focus(store, prefs);
    // A copy, so pointing it at the local controller leaves the fixture's own environment alone.
    ServiceEnvironment withHistory = environment;
    withHistory.set(&focus);
    SettingsPanes::Context context{withHistory, selection, &hotKeys, {}};
    // Declared after the store and the controller, so the pane is destroyed before the objects it
    // uses.
    std::unique_ptr<QWidget> view(SettingsPanes::make(SettingsPane::focus, context));
    view->show();
    QCoreApplication::processEvents();
    auto* clear = view->findChild<QPushButton*>("clearFocusHistory");
    EXPECT_EQ(view->findChild<QLabel*>("sessionsRecorded")->text(), "1");
    // Only checked for being there: a session begun an hour ago belongs to yesterday when the test
    // runs just after midnight, so the figure varies.
    EXPECT_EQ(view->findChild<QLabel*>("focusedToday")->text().isEmpty(), false);
    ASSERT_TRUE(clear->isEnabled());
    auto saved = FocusSettings::askToClearHistory();
    // Declining first shows that the history survives a click that is not confirmed.
    FocusSettings::askToClearHistory() = [] { return false; };
    click(clear);
    EXPECT_EQ(focus.sessions().size(), 1u);
    FocusSettings::askToClearHistory() = [] { return true; };
    click(clear);
    FocusSettings::askToClearHistory() = saved;
    EXPECT_TRUE(focus.sessions().empty());
    // The open pane must follow the clearing without being made again.
    EXPECT_EQ(view->findChild<QLabel*>("sessionsRecorded")->text(), "0");
}

// Points HOME and the data folder into a temporary folder, so the agents' files are really
// written, but not in the user's home. The folder is declared first because both variables are
// built from its path, and because members are destroyed in reverse order, it also goes last.
struct AgentPane : SettingsFixture {
    TempDir home;
    ScopedEnv homeEnv{"HOME", home.path().string()};
    ScopedEnv dataEnv{"BRIMLETBRIMLET_DATA_DIR", (home / "data").string()};
};

// Follows both agents from connecting to disconnecting, then a broken settings file, then the
// manual snippet. Each stage starts from the files the previous one left.
TEST_F(AgentPane, ConnectingAndDisconnectingEditsTheAgentsSettingsForReal) {
    // Holds a setting unrelated to hooks, to show that connecting adds to the file instead of
    // replacing it.
    writeFile(home / ".claude/settings.json", "{\n  \"model\": \"opus\"\n}\n");
    auto view = pane(SettingsPane::agents);
    auto* agents = qobject_cast<AgentSettings*>(view.get());
    auto visible = [&](const char* name) { return view->findChild<QLabel*>(name)->isVisibleTo(view.get()); };
    EXPECT_FALSE(agents->statuses().at(AgentKind::claude).connected);
    EXPECT_FALSE(visible("unused.claude"));  // .claude exists
    EXPECT_TRUE(visible("unused.codex"));    // no .codex yet
    EXPECT_EQ(agents->connectButton(AgentKind::claude)->text(), "Connect");

    click(agents->connectButton(AgentKind::claude));
    auto claude = JSONValue::parse(readFile(home / ".claude/settings.json"));
    ASSERT_TRUE(claude);
    // Looks through the parsed file as text, so the check does not depend on where in the
    // structure the hook sits.
    EXPECT_NE(claude->jsonString().find("brimletbrimlet"), std::string::npos);
    EXPECT_EQ((*claude)["model"]->stringValue(), "opus");  // the user's own settings stay
    EXPECT_TRUE(agents->statuses().at(AgentKind::claude).connected);
    EXPECT_EQ(agents->connectButton(AgentKind::claude)->text(), "Disconnect");
    EXPECT_TRUE(services.agents->isConnected());
    // Connecting an agent also puts the agents tab among the enabled ones, without a visit to the
    // tabs pane.
    const auto& tabs = prefs.enabledTabs();
    EXPECT_NE(std::find(tabs.begin(), tabs.end(), BrimletTab::agents), tabs.end());

    // Codex has no folder yet, so connecting has to create it; the note about an unused agent then
    // disappears.
    click(agents->connectButton(AgentKind::codex));
    EXPECT_TRUE(std::filesystem::exists(home / ".codex/hooks.json"));
    EXPECT_FALSE(visible("unused.codex"));
    render(*view, QStringLiteral("agents-connected"));

    // Both are disconnected, because the service counts as connected while any agent still is.
    click(agents->connectButton(AgentKind::claude));
    click(agents->connectButton(AgentKind::codex));
    EXPECT_EQ(readFile(home / ".claude/settings.json").find("brimletbrimlet-hook"), std::string::npos);
    EXPECT_FALSE(services.agents->isConnected());
    EXPECT_EQ(agents->connectButton(AgentKind::claude)->text(), "Connect");

    // A settings file that is not JSON is left alone and the error shows, until a toggle succeeds.
    writeFile(home / ".claude/settings.json", "{ not json");
    click(agents->connectButton(AgentKind::claude));
    ASSERT_TRUE(agents->errorText());
    EXPECT_TRUE(view->findChild<QWidget*>("agentError")->isVisibleTo(view.get()));
    // Compared character for character: a file that cannot be read as JSON must not be rewritten,
    // not even tidied.
    EXPECT_EQ(readFile(home / ".claude/settings.json"), "{ not json");
    render(*view, QStringLiteral("agents-error"));
    // The file is valid again, so the same click now succeeds and takes the error away.
    writeFile(home / ".claude/settings.json", "{}");
    click(agents->connectButton(AgentKind::claude));
    EXPECT_FALSE(agents->errorText());
    EXPECT_FALSE(view->findChild<QWidget*>("agentError")->isVisibleTo(view.get()));

    // The manual snippet's Copy writes the hook script and marks only its own agent.
    click(view->findChild<QAbstractButton*>("manual.codex"));
    // Pressed after the click on the agent's manual button above, with the text then read from the
    // system clipboard.
    click(view->findChild<QPushButton*>("copySnippet.codex"));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), AgentHookSetup::manualSnippet(AgentKind::codex));
    EXPECT_EQ(view->findChild<QPushButton*>("copySnippet.codex")->text(), "Copied");
    EXPECT_EQ(view->findChild<QPushButton*>("copySnippet.claude")->text(), "Copy");
    EXPECT_TRUE(std::filesystem::exists(AgentHookSetup::scriptPath()));
}

}  // namespace
}  // namespace brimlet::test
