/*
 * Drives the settings window through its controller and checks which pane, heading and sidebar row
 * each show leaves, where the frame lands and how a shortcut recording ends. The controller starts
 * without a window and builds one on the first show, so the tests call show before they use
 * window(). Switching panes replaces the current one, so currentPane() is asked again after a
 * switch, and posted events and deferred deletes are run before looking at what is left. Hot key
 * effects are read from the platform fake, stored values from the preferences or the settings
 * file.
 */
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "SettingsFixture.h"
#include "app/kit/TrayAvailability.h"
#include "app/settings/HotkeySettings.h"
#include "app/settings/SettingsWindow.h"
#include "app/settings/SettingsWindowController.h"
#include "app/settings/ShortcutRecorder.h"

namespace brimlet::test {
namespace {

struct WindowFixture : SettingsFixture {
    // Declared in the derived struct, so it is destroyed before the base's hotKeys, whose address
    // it is given.
    SettingsWindowController controller{&hotKeys};
    SettingsWindow* window() { return controller.window(); }
    // Needs a window, so show comes first. An empty string means no row is selected, which is the
    // right state for a pane that has no row of its own.
    QString selectedRow() {
        auto items = window()->sidebar()->selectedItems();
        return items.isEmpty() ? QString() : items.front()->text();
    }
};

TEST_F(WindowFixture, TheFirstShowBuildsTheWindowOnGeneralAndLaterShowsReuseIt) {
    EXPECT_EQ(window(), nullptr);
    controller.show(environment);
    SettingsWindow* first = window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->heading(), "General");
    EXPECT_EQ(first->windowTitle(), "General");
    EXPECT_EQ(selectedRow(), "General");
    EXPECT_EQ(first->currentPane()->objectName(), "generalPane");
    EXPECT_EQ(first->size(), SettingsWindow::contentSize);
    EXPECT_EQ(first->minimumSize(), SettingsWindow::minimumContentSize);

    controller.show(environment, SettingsPane::weather);
    EXPECT_EQ(window(), first);
    EXPECT_EQ(first->heading(), "Weather");
    EXPECT_EQ(selectedRow(), "");  // weather has no row
    EXPECT_EQ(first->currentPane()->objectName(), "weatherPane");

    // Closing hides; a show without a pane keeps the one last shown.
    first->close();
    EXPECT_FALSE(first->isVisible());
    controller.show(environment);
    EXPECT_EQ(window(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->heading(), "Weather");

    // Choosing a row leaves the weather pane and builds the chosen one anew.
    QPointer<QWidget> old = first->currentPane();
    // Changes the list's current item instead of calling show, so the path from sidebar to
    // selection to pane is the one under test.
    window()->sidebar()->setCurrentItem(window()->sidebarItem(SettingsPane::hotkeys));
    QCoreApplication::processEvents();
    // Deferred deletes wait for a running event loop, which a test body does not have, so they are
    // sent by hand. Without this the QPointer would still hold the old pane below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller.selection().pane(), SettingsPane::hotkeys);
    EXPECT_EQ(first->heading(), "Keyboard");
    EXPECT_EQ(selectedRow(), "Keyboard");
    EXPECT_TRUE(old.isNull());

    // An empty selection means General, not the last pane. No events are processed before the
    // checks, so the window has to follow the selection at once.
    controller.selection().setPane(std::nullopt);
    EXPECT_EQ(first->heading(), "General");
    EXPECT_EQ(first->currentPane()->objectName(), "generalPane");
}

TEST_F(WindowFixture, TheSidebarListsTheSectionsInOrder) {
    controller.show(environment);
    QStringList rows;
    // Headers are items of the same list, so this walk collects them together with the panes;
    // "Brimlet" at index 1 is one.
    for (int i = 0; i < window()->sidebar()->count(); ++i) rows << window()->sidebar()->item(i)->text();
    EXPECT_EQ(rows,
              (QStringList{"Welcome", "Brimlet", "General", "Appearance", "Tabs & Widgets", "Live Activities",
                           "Features", "Media", "Tray & AirDrop", "Clipboard", "Focus & Tasks", "Calendar", "Shortcuts",
                           "Coding Agents", "System", "Keyboard", "Permissions", "AI & Automation", "About"}));
    // Headers cannot be chosen.
    EXPECT_EQ(window()->sidebar()->item(1)->flags(), Qt::NoItemFlags);
}

TEST_F(WindowFixture, ClosingWhileRecordingResumesTheHotKeysAndOtherwiseLeavesThem) {
    // Gives the centre one live key, id 1 in the fake, so that suspending has something to take
    // away and resuming something to bring back.
    hotKeys.registerSlot(HotKeyCenter::Slot::toggle, KeyCombo::optionN(), [] {});
    controller.show(environment, SettingsPane::hotkeys);
    auto* keyboard = qobject_cast<HotkeySettings*>(window()->currentPane());
    ASSERT_TRUE(keyboard);
    ShortcutRecorder* recorder = keyboard->recorders()[0];
    click(recorder->mainButton());
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_TRUE(hotKeys.isSuspended());
    EXPECT_FALSE(fakes.hotKeys->live.contains(1));

    // The close only hides the window, so recorder still points to a living widget in the next
    // check.
    window()->close();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(hotKeys.isSuspended());
    EXPECT_TRUE(fakes.hotKeys->live.contains(1));

    // Resuming registers the keys again and would lengthen this list. An equal count after a
    // second close shows that closing without a recording does not touch them.
    size_t registrations = fakes.hotKeys->registrations.size();
    controller.show(environment);
    window()->close();
    EXPECT_EQ(fakes.hotKeys->registrations.size(), registrations);
}

TEST_F(WindowFixture, TheFrameIsKeptAndAFrameOnAScreenThatIsGoneMovesOntoAPresentOne) {
    // Side by side the screens cover x from 0 to 3200. A frame starting at 4000 misses both, and
    // so does one from -3000 that is 2400 wide, since it ends at -600.
    QRect primary(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
    struct Case {
        QRect saved, placed;
    };
    // Centring 800 by 600 on the primary gives x = (1920 - 800) / 2 = 560 and y = (1080 - 600) / 2
    // = 240. The 2400 by 1400 frame is limited to 1920 by 1080, which leaves 0 for both.
    const Case cases[] = {
        {{100, 80, 800, 600}, {100, 80, 800, 600}},       // on the primary screen
        {{2000, 100, 800, 600}, {2000, 100, 800, 600}},   // on the second screen
        {{4000, 100, 800, 600}, {560, 240, 800, 600}},    // its screen is gone: centred on the primary
        {{-3000, -900, 2400, 1400}, {0, 0, 1920, 1080}},  // and no larger than it
    };
    // The screens are passed in, so these cases do not depend on the display the test runs on.
    for (const Case& c : cases) EXPECT_EQ(SettingsWindow::placedFrame(c.saved, {primary, right}, primary), c.placed);

    // Through the settings: a window moved is stored, and a new window starts there.
    controller.show(environment);
    window()->setGeometry(QRect(120, 90, 820, 610));
    QCoreApplication::processEvents();
    // Read from the file on disk, so the new frame must have been written by the time the events
    // are processed.
    auto frame = stored(SettingsWindow::frameKey);
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame)["width"]->doubleValue(), 820);
    // This controller shares no window with the first one, so its window can take 820 by 610 only
    // from the stored frame.
    SettingsWindowController again{&hotKeys};
    again.show(environment);
    EXPECT_EQ(again.window()->size(), QSize(820, 610));
}

TEST_F(WindowFixture, ARecorderTakesOnlyKeysAimedAtTheSettingsWindow) {
    controller.show(environment, SettingsPane::hotkeys);
    auto* keyboard = qobject_cast<HotkeySettings*>(window()->currentPane());
    ShortcutRecorder* recorder = keyboard->recorders()[2];  // the tray's, unset
    click(recorder->mainButton());
    ASSERT_TRUE(recorder->isRecording());

    // Another top-level window, as a panel's text field.
    QLineEdit other;
    other.show();
    // A recorder that took keys from the whole application would store this combination and stop
    // recording. It has all a valid shortcut needs except the right window.
    QTest::keyClick(&other, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClicks(&other, "hi");
    // Only the end is compared, so whatever the Ctrl+Alt+T press leaves in the field does not
    // matter.
    EXPECT_TRUE(other.text().endsWith("hi")) << other.text().toStdString();
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(prefs.hotkeyTray(), std::nullopt);

    // The same combination as before, now sent to a widget inside the settings window, so the
    // target is the one difference that lets it through.
    QTest::keyClick(recorder->mainButton(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(prefs.hotkeyTray(), (KeyCombo{17, KeyCombo::controlBit | KeyCombo::optionBit, "T"}));
    EXPECT_EQ(recorder->mainButton()->text(), "Ctrl+Alt+T");
}

TEST_F(WindowFixture, SwitchingPanesWhileRecordingStopsTheRecorderAndResumesTheHotKeys) {
    controller.show(environment, SettingsPane::hotkeys);
    auto* keyboard = qobject_cast<HotkeySettings*>(window()->currentPane());
    click(keyboard->recorders()[0]->mainButton());
    EXPECT_TRUE(hotKeys.isSuspended());
    // Leaving the keyboard pane discards it, so from here on the test asks hotKeys and no longer
    // the recorder.
    controller.show(environment, SettingsPane::general);
    QCoreApplication::processEvents();
    EXPECT_FALSE(hotKeys.isSuspended());
    // Keys reach the application normally again.
    QLineEdit field;
    field.show();
    QTest::keyClicks(&field, "ok");
    EXPECT_EQ(field.text(), "ok");
}

}  // namespace
}  // namespace brimlet::test

namespace brimlet::test {
namespace {

TEST_F(WindowFixture, EveryPaneRendersInTheWindow) {
    for (SettingsPane pane : allCases<SettingsPane>()) {
        controller.show(environment, pane);
        QCoreApplication::processEvents();
        // Drops the pane just left before the next one is checked, so old panes do not pile up
        // over the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Object names are built from the raw value, so general gives "generalPane". PaneShows
        // relies on the same ending.
        EXPECT_EQ(window()->currentPane()->objectName().toStdString(), std::string(rawValue(pane)) + "Pane");
        EXPECT_EQ(window()->heading().toStdString(), SettingsPaneInfo::title(pane));
        auto raw = rawValue(pane);
        render(*window(),
               QStringLiteral("window-") + QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
    }
}

// The first page a new user sees shows its buttons whole, at the window's
// first size and at its smallest, also with the no-tray tip among the others.
TEST_F(WindowFixture, TheWelcomeButtonsAreInViewAtTheFirstAndTheSmallestSize) {
    // Set before the show so that the welcome page is laid out with the tip, the case that leaves
    // the least room for the buttons.
    TrayAvailability::shared().setProbe([] { return false; });
    controller.show(environment, SettingsPane::welcome);
    QCoreApplication::processEvents();
    for (QSize size : {SettingsWindow::contentSize, SettingsWindow::minimumContentSize}) {
        window()->resize(size);
        QCoreApplication::processEvents();
        ASSERT_TRUE(window()->currentPane()->findChild<QWidget*>("noTrayTip")->isVisibleTo(window()));
        for (const char* name : {"reviewPermissions", "customizeTabs", "openBrimlet"}) {
            auto* button = window()->currentPane()->findChild<QPushButton*>(name);
            ASSERT_TRUE(button);
            // Button coordinates are relative to its parent, so they are mapped to the window
            // before the two rectangles are compared.
            QRect inWindow(button->mapTo(window(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(window()->rect().contains(inWindow)) << name;
            // The check above finds a button outside the window. This one finds a button inside it
            // that a parent, such as a scroll area, cuts off: its visible region is then smaller
            // than its own rectangle.
            EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << name << " is partly hidden";
        }
    }
    render(*window(), QStringLiteral("window-welcome-without-tray"));
    // The shared object outlives this test, and later tests in the same process would otherwise go
    // on with the no-tray answer.
    TrayAvailability::shared().setProbe([] { return true; });
}

}  // namespace
}  // namespace brimlet::test

namespace brimlet::test {
namespace {

// Counts the panes that come on screen.
struct PaneShows : QObject {
    QStringList shown;
    // Installed on the application, it sees the events of all its widgets. It returns false so
    // that each event still reaches its target.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->objectName().endsWith("Pane")) shown << object->objectName();
        return false;
    }
};

TEST_F(WindowFixture, PanesBuiltAheadShowOnlyTheChosenOneWithTheValuesOfNowAndWriteNothing) {
    // Set before the panes are built, so a waiting pane that missed the later change to 40 would
    // still show 25.
    prefs.setFocusDefaultMinutes(25);
    controller.show(environment);
    // The other panes are built while events run, so the test waits for them, for at most 20
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window()->panesReady(); }, 20000));
    // A setting changed while the panes wait is what they show.
    prefs.setFocusDefaultMinutes(40);
    QCoreApplication::processEvents();
    // Taken after the change to 40 has been stored, so a later difference could come only from
    // showing panes.
    const std::string before = fileText();

    PaneShows shows;
    // Installed once the panes are ready, so nothing that happens while they are built is counted.
    qApp->installEventFilter(&shows);
    for (SettingsPane pane :
         {SettingsPane::tabs, SettingsPane::focus, SettingsPane::permissions, SettingsPane::welcome}) {
        shows.shown.clear();
        controller.show(environment, pane);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto raw = rawValue(pane);
        // Leaving a pane never brings another one on screen on the way.
        EXPECT_EQ(shows.shown, QStringList{QString::fromUtf8(raw.data(), raw.size()) + "Pane"});
        EXPECT_EQ(window()->currentPane()->geometry().size(), window()->currentPane()->parentWidget()->size());
    }
    qApp->removeEventFilter(&shows);
    controller.show(environment, SettingsPane::focus);
    auto* minutes = window()->currentPane()->findChild<QSpinBox*>("focusDefaultMinutes");
    ASSERT_TRUE(minutes);
    EXPECT_EQ(minutes->value(), 40);
    // Compared before the resize below, because a changed window frame is stored in the same file.
    EXPECT_EQ(fileText(), before);

    // A larger window lays the waiting panes out again at its size.
    window()->resize(window()->size() + QSize(120, 80));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window()->panesReady(); }, 20000));
    // The agents pane has not been on screen in this test, so its size tells how a pane that was
    // only waiting took the resize.
    controller.show(environment, SettingsPane::agents);
    EXPECT_EQ(window()->currentPane()->geometry().size(), window()->currentPane()->parentWidget()->size());
}

}  // namespace
}  // namespace brimlet::test
