/*
 * Covers the status menu at two levels. The model tests fill a plain state and check the entries
 * built from it; the fixture tests drive a tray item and its QMenu over platform fakes and
 * in-memory settings, triggering rows by position and reading the outcome from the focus and
 * keep-awake services. Row positions follow the order spelt out in the first test, separators
 * included. A menu shows the state of its last build, so the tests emit aboutToShow by hand before
 * they read a title that should have changed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTest>
#include <cmath>

#include "app/focus/FocusController.h"
#include "app/panel/KeepAwakeController.h"
#include "app/shell/AppServices.h"
#include "app/shell/StatusItemController.h"
#include "app/shell/StatusMenuModel.h"
#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

using StatusMenuModel::Action;
using StatusMenuModel::Entry;

// Writes separators as "---", so a single comparison checks order, count and grouping at once.
std::vector<std::string> titles(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.isSeparator ? "---" : e.title);
    return out;
}

TEST(StatusMenuModel, IdleTimerOffersTheDefaultLengthAndTheFixedEntries) {
    StatusMenuModel::State state;
    state.focusDefaultMinutes = 25;
    auto entries = StatusMenuModel::build(state);
    EXPECT_EQ(titles(entries),
              (std::vector<std::string>{"Open BrimletBrimlet", "Open Tray", "Clipboard History", "Tasks", "---",
                                        "Start 25-Minute Focus", "Keep Awake", "---", "Settings\u2026",
                                        "About BrimletBrimlet", "---", "Quit BrimletBrimlet"}));
    // Separators count as rows: with one at index 4, the focus row is 5, Keep Awake 6, Settings 8
    // and Quit 11. The fixture tests below rely on the same numbers.
    EXPECT_EQ(entries[5].action, Action::startFocus);
    EXPECT_EQ(entries[8].shortcutKey, ",");
    EXPECT_EQ(entries[11].shortcutKey, "q");
    const Entry& keepAwake = entries[6];
    // The parent row only opens its submenu, so it has no action of its own.
    EXPECT_FALSE(keepAwake.action);
    EXPECT_FALSE(keepAwake.checked);
    EXPECT_EQ(titles(keepAwake.submenu), (std::vector<std::string>{"For 30 Minutes", "For 1 Hour", "For 2 Hours",
                                                                   "For 4 Hours", "Until Turned Off"}));
    // The tag is the entry's position and also the argument of keepAwakeChoice: 0 is 30 minutes, 4
    // has no end.
    for (int tag = 0; tag < 5; ++tag) EXPECT_EQ(keepAwake.submenu[tag].tag, tag);
}

TEST(StatusMenuModel, RunningAndPausedTimersOfferPauseOrResumeAndStopWithTheClock) {
    StatusMenuModel::State state;
    state.focusClockText = "12:34";
    state.focusPhase = FocusTimerEngine::Phase::running;
    auto running = StatusMenuModel::build(state);
    EXPECT_EQ(running[5].title, "Pause Focus");
    EXPECT_EQ(running[5].action, Action::toggleFocus);
    // An active timer takes two rows, so index 6 is Stop Focus here and not Keep Awake as in the
    // idle menu.
    EXPECT_EQ(running[6].title, "Stop Focus (12:34)");
    EXPECT_EQ(running[6].action, Action::stopFocus);
    state.focusPhase = FocusTimerEngine::Phase::paused;
    auto paused = StatusMenuModel::build(state);
    EXPECT_EQ(paused[5].title, "Resume Focus");
    EXPECT_EQ(paused[6].title, "Stop Focus (12:34)");
}

TEST(StatusMenuModel, ActiveKeepAwakeIsCheckedWithItsEndAndATurnOffEntry) {
    StatusMenuModel::State state;
    state.keepAwakeActive = true;
    state.keepAwakeStatusText = "On until 6:30 PM";
    auto entries = StatusMenuModel::build(state);
    const Entry& keepAwake = entries[6];
    // The title takes the status text without its leading "On", so "On until 6:30 PM" becomes
    // "until 6:30 PM" after the colon.
    EXPECT_EQ(keepAwake.title, "Keep Awake: until 6:30 PM");
    EXPECT_TRUE(keepAwake.checked);
    // Five choices, a separator and Turn Off make seven; the idle submenu has the five choices
    // alone.
    ASSERT_EQ(keepAwake.submenu.size(), 7u);
    EXPECT_TRUE(keepAwake.submenu[5].isSeparator);
    EXPECT_EQ(keepAwake.submenu[6].title, "Turn Off");
    EXPECT_EQ(keepAwake.submenu[6].action, Action::stopKeepAwake);
    // Two kinds of empty: index 5 is past the last choice, so there is no choice at all, while
    // choice 4 exists and only its duration is empty, which means no end.
    EXPECT_FALSE(StatusMenuModel::keepAwakeChoice(5));
    EXPECT_EQ(StatusMenuModel::keepAwakeChoice(0)->duration, 1800);
    EXPECT_FALSE(StatusMenuModel::keepAwakeChoice(4)->duration);
}

// The order of the members matters. The fakes are in place before the services are built, and the
// controller comes last, so it is destroyed before the services it uses and the list its callback
// fills.
struct StatusItemFixture : ::testing::Test {
    PlatformFakes fakes;
    TempDir folder;
    Preferences prefs{std::make_shared<MemoryDefaultsStore>()};
    AppServices services{prefs, BrimletDataStore(JSONFileStore(folder.path()))};
    std::vector<std::optional<BrimletTab>> opened;
    StatusItemController controller{services,
                                    {.openPanel = [this](std::optional<BrimletTab> t) { opened.push_back(t); }}};
};

TEST_F(StatusItemFixture, HidingAndShowingMakesANewItemAndRepeatsChangeNothing) {
    controller.setVisible(true);
    QSystemTrayIcon* first = controller.item();
    ASSERT_TRUE(first);
    controller.setVisible(true);
    EXPECT_EQ(controller.item(), first);
    controller.setVisible(false);
    EXPECT_FALSE(controller.item());
    controller.setVisible(false);
    controller.setVisible(true);
    // Only presence is checked: a new item could be given the old one's address, so comparing it
    // with first would prove nothing.
    EXPECT_TRUE(controller.item());
    EXPECT_EQ(controller.item()->toolTip(), QStringLiteral("BrimletBrimlet"));
}

TEST_F(StatusItemFixture, MenuIsRebuiltWhenItOpensAndItsEntriesAct) {
    controller.setVisible(true);
    QMenu* menu = controller.menu();
    ASSERT_TRUE(menu);
    // Looks the action up on each call, because a rebuild may replace the actions and leave a kept
    // pointer dangling.
    auto titleAt = [&](int index) { return menu->actions().at(index)->text().toStdString(); };
    EXPECT_EQ(titleAt(5), "Start 25-Minute Focus");

    menu->actions().at(5)->trigger();
    EXPECT_EQ(services.focus->engine().phase, FocusTimerEngine::Phase::running);
    // Qt emits this just before a menu opens; emitting it by hand rebuilds the rows without
    // putting a popup on the screen.
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(titleAt(5), "Pause Focus");
    EXPECT_EQ(titleAt(6), "Stop Focus (25:00)");
    menu->actions().at(5)->trigger();
    EXPECT_EQ(services.focus->engine().phase, FocusTimerEngine::Phase::paused);
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(titleAt(5), "Resume Focus");
    menu->actions().at(6)->trigger();
    EXPECT_EQ(services.focus->engine().phase, FocusTimerEngine::Phase::idle);

    // Rows 0 and 1 sit above the focus group, so their positions hold whether or not the menu was
    // rebuilt after the stop.
    menu->actions().at(1)->trigger();
    menu->actions().at(0)->trigger();
    // Open Tray passes its tab, while the plain open row passes no tab.
    EXPECT_EQ(opened, (std::vector<std::optional<BrimletTab>>{BrimletTab::tray, std::nullopt}));
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(titleAt(5), "Start 25-Minute Focus");
    // The timer is idle again, so Quit is back at index 11; the model's "q" has become Ctrl+Q.
    EXPECT_EQ(menu->actions().at(11)->shortcut().toString().toStdString(), "Ctrl+Q");
}

TEST_F(StatusItemFixture, KeepAwakeEntriesHoldAndReleaseAndARefusalShowsNoEnd) {
    controller.setVisible(true);
    QMenu* menu = controller.menu();
    // Fetched anew each time, since a rebuild may replace the submenu along with its parent row.
    auto keepAwakeMenu = [&] { return menu->actions().at(6)->menu(); };
    Q_EMIT menu->aboutToShow();
    ASSERT_TRUE(keepAwakeMenu());
    keepAwakeMenu()->actions().at(0)->trigger();  // For 30 Minutes
    EXPECT_TRUE(services.keepAwake->isActive());
    EXPECT_EQ(fakes.power->held.size(), 1u);
    // Turn Off is there only in a menu built while keep-awake is active. Without this rebuild,
    // last() below would be "Until Turned Off".
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(menu->actions().at(6)->text().startsWith(QStringLiteral("Keep Awake: until ")))
        << menu->actions().at(6)->text().toStdString();
    keepAwakeMenu()->actions().last()->trigger();  // Turn Off
    EXPECT_FALSE(services.keepAwake->isActive());
    EXPECT_TRUE(fakes.power->held.empty());

    fakes.power->refuse = true;
    Q_EMIT menu->aboutToShow();
    keepAwakeMenu()->actions().at(1)->trigger();  // For 1 Hour, refused
    // A refused hold gives one beep, and the next rebuild shows the bare title, so the menu names
    // no end for a hold that was not granted.
    EXPECT_EQ(fakes.sounds->beeps, 1);
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(menu->actions().at(6)->text(), QStringLiteral("Keep Awake"));
}

// Hosts that tint symbolic icons look the item up by its installed name; the
// others draw its pixmap, which must show on a light panel as on a dark one.
TEST_F(StatusItemFixture, TheItemCarriesItsSymbolicNameAndAPixmapForAnyPanel) {
    controller.setVisible(true);
    QIcon icon = controller.item()->icon();
    EXPECT_EQ(icon.name(), QStringLiteral("app.brimletbrimlet-symbolic"));
    for (QColor panel : {QColor(0x30, 0x30, 0x30), QColor(0xF0, 0xF0, 0xF0)}) {
        QImage image(22, 22, QImage::Format_RGB32);
        image.fill(panel);
        // The temporary painter ends with this statement, so the image is free to be read below.
        QPainter(&image).drawPixmap(0, 0, icon.pixmap(22));
        float most = 0;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 22; ++x)
                most = std::max(most, std::abs(image.pixelColor(x, y).lightnessF() - panel.lightnessF()));
        // The dark panel has a lightness of about 0.19 and the light one about 0.94, so the icon
        // needs a pixel above 0.69 on the first and one below 0.44 on the second. No single opaque
        // grey meets both, which calls for a light and a dark part.
        EXPECT_GT(most, 0.5) << "visible on a panel of lightness " << panel.lightnessF();
    }
}

// A click on the item (StatusNotifierItem's Activate) opens its menu.
TEST_F(StatusItemFixture, AClickOnTheItemOpensTheMenu) {
    controller.setVisible(true);
    ASSERT_FALSE(controller.menu()->isVisible());
    Q_EMIT controller.item()->activated(QSystemTrayIcon::Trigger);
    // The wait allows for a menu that opens only after the signal has been handled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.menu()->isVisible(); }, 3000));
    EXPECT_EQ(controller.menu()->actions().at(0)->text(), QStringLiteral("Open BrimletBrimlet"));
    // Closes the popup so that it does not stay open into the next test.
    controller.menu()->hide();
}

// Renders the open menu of a running timer to a PNG for a look.
TEST_F(StatusItemFixture, RendersTheMenuOfARunningTimer) {
    controller.setVisible(true);
    services.focus->start(25, std::nullopt);
    QMenu* menu = controller.menu();
    // The menu is not popped up here, so its rows are built and its size is settled by hand before
    // it is drawn into the image.
    Q_EMIT menu->aboutToShow();
    menu->adjustSize();
    QImage image = menu->grab().toImage();
    QDir().mkpath(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/status-menu.png")));
    EXPECT_GT(image.height(), 200) << "twelve rows";
    QImage icon = controller.item()->icon().pixmap(32).toImage();
    QImage onPanel(128, 64, QImage::Format_RGB32);
    onPanel.fill(QColor(0x30, 0x30, 0x30));
    QPainter painter(&onPanel);
    // The left half stays dark and the right half turns light, so one picture shows the icon on
    // both kinds of panel.
    painter.fillRect(64, 0, 64, 64, QColor(0xF0, 0xF0, 0xF0));
    painter.drawPixmap(0, 0, controller.item()->icon().pixmap(64));
    painter.drawPixmap(64, 0, controller.item()->icon().pixmap(64));
    // Painting has to end before the image is saved.
    painter.end();
    EXPECT_TRUE(onPanel.save(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/status-icon.png")));
    // Column 16 is the middle of the 32-pixel icon: row 12 must be nearly opaque there and row 20
    // fully transparent.
    EXPECT_GT(icon.pixelColor(16, 12).alpha(), 200) << "the top third is filled";
    EXPECT_EQ(icon.pixelColor(16, 20).alpha(), 0) << "the rest is open";
}

}  // namespace
}  // namespace brimlet::test
