/*
 * Clicks and types on the recorders of the keyboard pane and checks what reaches the settings
 * file, the buttons and the hot key fake. The pane is built directly, without a settings window
 * around it. A click on a main button starts recording; the next key stores a combination, removes
 * it or cancels, or is refused with a beep while recording goes on. Tests pick recorders by
 * position: toggle, clipboard, tray, focus and bookmark are rows 0 to 4.
 */
#include <QLabel>
#include <QPushButton>

#include "SettingsFixture.h"
#include "app/settings/HotkeySettings.h"
#include "app/settings/ShortcutRecorder.h"

namespace brimlet::test {
namespace {

struct RecorderFixture : SettingsFixture {
    std::unique_ptr<QWidget> view = pane(SettingsPane::hotkeys);
    // Depends on view, so it has to stay declared after it.
    HotkeySettings* keyboard = qobject_cast<HotkeySettings*>(view.get());
    int beeps = 0;

    // Replaces the beep with a counter, so a recorder must be fetched through here for its
    // refusals to be counted. A row out of range throws.
    ShortcutRecorder* recorder(size_t row) {
        ShortcutRecorder* r = keyboard->recorders().at(row);
        r->beep = [this] { ++beeps; };
        return r;
    }
    void press(ShortcutRecorder* r, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(r->mainButton(), key, modifiers);
        QCoreApplication::processEvents();
    }
};

TEST_F(RecorderFixture, KeysAreStoredRemovedCancelledOrRefused) {
    ShortcutRecorder* toggle = recorder(0);
    // Nothing is stored yet, so Alt+N is the fallback, which the removal further down must not
    // bring back.
    EXPECT_EQ(toggle->mainButton()->text(), "Alt+N");
    click(toggle->mainButton());
    EXPECT_EQ(toggle->mainButton()->text(), "Type a shortcut\u2026");
    EXPECT_FALSE(toggle->removeButton()->isVisible());

    // Shift alone, or no modifier: a beep, and recording goes on.
    press(toggle, Qt::Key_A, Qt::ShiftModifier);
    press(toggle, Qt::Key_5);
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(toggle->isRecording());
    // Ctrl+Shift+A: key code 0, control and shift, "A".
    press(toggle, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(toggle->isRecording());
    // The key code of A is 0, so 0 has to count as a real key and not as an unset one.
    EXPECT_EQ(stored("hotkeyToggle"), JSONValue::object({{"keyCode", 0}, {"modifiers", 0x1200}, {"key", "A"}}));
    EXPECT_EQ(toggle->mainButton()->text(), "Ctrl+Shift+A");

    // Esc with Alt only cancels; Backspace with Super removes: JSON null, no fallback.
    click(toggle->mainButton());
    // Alt would make another key a valid shortcut, so this shows that Esc is looked at before the
    // combination is accepted.
    press(toggle, Qt::Key_Escape, Qt::AltModifier);
    EXPECT_FALSE(toggle->isRecording());
    EXPECT_EQ(prefs.hotkeyToggle()->key, "A");
    click(toggle->mainButton());
    press(toggle, Qt::Key_Backspace, Qt::MetaModifier);
    // For an absent key stored() returns nullopt, so equality with a null value proves that the
    // key is in the file and holds null.
    EXPECT_EQ(stored("hotkeyToggle"), JSONValue());
    EXPECT_EQ(toggle->mainButton()->text(), "Record Shortcut");
    // A new store on the same file stands in for a restart: the null must still read as no
    // shortcut instead of the fallback.
    Preferences reread(std::make_shared<JSONDefaultsStore>(settingsFile));
    EXPECT_EQ(reread.hotkeyToggle(), std::nullopt);

    // A key with no character of its own takes the table's label.
    ShortcutRecorder* focus = recorder(3);
    click(focus->mainButton());
    press(focus, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(prefs.hotkeyFocus(), (KeyCombo{96, KeyCombo::controlBit, "F5"}));
    click(focus->mainButton());
    press(focus, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(prefs.hotkeyFocus(), (KeyCombo{123, KeyCombo::optionBit, "\u2190"}));
    EXPECT_EQ(focus->mainButton()->text(), "Alt+\u2190");
    // The remove button clears it.
    ASSERT_TRUE(focus->removeButton()->isVisible());
    // Works without a recording under way and leaves the same null as Backspace does.
    click(focus->removeButton());
    EXPECT_EQ(stored("hotkeyFocus"), JSONValue());
}

TEST_F(RecorderFixture, TheMainButtonTwiceSuspendsOnceAndResumesOnceAndWritesNothing) {
    // Registers one key, so one suspend adds exactly one unregistration and one resume exactly one
    // registration. The counts are taken afterwards to leave this call out.
    hotKeys.registerSlot(HotKeyCenter::Slot::clipboard, KeyCombo::optionV(), [] {});
    size_t unregistered = fakes.hotKeys->unregistrations.size();
    size_t registered = fakes.hotKeys->registrations.size();
    std::string before = fileText();
    ShortcutRecorder* clipboard = recorder(1);
    click(clipboard->mainButton());
    click(clipboard->mainButton());
    EXPECT_FALSE(clipboard->isRecording());
    EXPECT_EQ(fakes.hotKeys->unregistrations.size(), unregistered + 1);
    EXPECT_EQ(fakes.hotKeys->registrations.size(), registered + 1);
    EXPECT_EQ(fileText(), before);
}

TEST_F(RecorderFixture, UseAltBSetsTheBookmarkShortcutAndGoesAwayOnceOneIsSet) {
    ASSERT_TRUE(keyboard->useAltBButton()->isVisible());
    click(keyboard->useAltBButton());
    // Plain numbers instead of the KeyCombo constants, so a changed constant cannot alter the file
    // format unnoticed.
    EXPECT_EQ(stored("hotkeyBookmark"), JSONValue::object({{"keyCode", 11}, {"modifiers", 2048}, {"key", "B"}}));
    EXPECT_FALSE(keyboard->useAltBButton()->isVisible());
    // Set in the preferences and not through the pane, so the button returns only if the pane
    // follows outside changes.
    prefs.setHotkeyBookmark(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(keyboard->useAltBButton()->isVisible());
    // Recording one hides it as well.
    ShortcutRecorder* bookmark = recorder(4);
    click(bookmark->mainButton());
    press(bookmark, Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(keyboard->useAltBButton()->isVisible());
    render(*view, QStringLiteral("keyboard"));
}

TEST_F(RecorderFixture, ACombinationAnotherShortcutHoldsIsRefusedAndOneStoredTwiceIsMarked) {
    ShortcutRecorder* tray = recorder(2);
    click(tray->mainButton());
    press(tray, Qt::Key_N, Qt::AltModifier);  // the toggle's Alt+N
    // Alt+N is only the toggle's fallback here and is not in the file, yet it counts as taken.
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(tray->isRecording());
    EXPECT_EQ(prefs.hotkeyTray(), std::nullopt);
    EXPECT_TRUE(tray->conflictLabel()->isVisible());
    EXPECT_EQ(tray->conflictLabel()->text(), "Already used for \u201COpen or close the brimlet\u201D");
    press(tray, Qt::Key_Y, Qt::AltModifier);
    EXPECT_FALSE(tray->isRecording());
    EXPECT_EQ(prefs.hotkeyTray()->key, "Y");
    EXPECT_FALSE(tray->conflictLabel()->isVisible());

    // A file written elsewhere can hold one combination twice: both rows say so.
    prefs.setHotkeyFocus(prefs.hotkeyClipboard());
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder(1)->conflictLabel()->text(), "Also used for \u201CStart or pause focus\u201D");
    EXPECT_EQ(recorder(3)->conflictLabel()->text(), "Also used for \u201CClipboard history\u201D");
    EXPECT_FALSE(recorder(0)->conflictLabel()->isVisible());
    render(*view, QStringLiteral("keyboard-conflict"));
}

TEST_F(RecorderFixture, WhereThePageInFrontCannotBeReadTheBookmarkRowSaysWhyAndOffersNothing) {
    // Set before the second pane is built. The fixture's own pane was built earlier, with a
    // working reader, and serves as the comparison at the end.
    fakes.browserPages->unavailable = "No browser here lets other programs read its page.";
    prefs.setHotkeyBookmark(KeyCombo{11, KeyCombo::optionBit, "B"});
    std::unique_ptr<QWidget> unavailableView = pane(SettingsPane::hotkeys);
    auto* unavailable = qobject_cast<HotkeySettings*>(unavailableView.get());
    ASSERT_TRUE(unavailable);
    ASSERT_TRUE(unavailable->bookmarkNote());
    EXPECT_EQ(unavailable->bookmarkNote()->text(), "No browser here lets other programs read its page.");
    // Null and not just hidden: the button is not there at all, while a stored shortcut on a
    // working pane only hides it.
    EXPECT_EQ(unavailable->useAltBButton(), nullptr);
    ShortcutRecorder* bookmark = unavailable->recorders().back();
    EXPECT_FALSE(bookmark->isEnabled());
    EXPECT_TRUE(bookmark->isHidden()) << "no \u201CRecord Shortcut\u201D for a key that is never grabbed";
    EXPECT_EQ(prefs.hotkeyBookmark()->key, "B") << "a stored shortcut is kept";
    // Goes through all labels of the pane, so no hint elsewhere on the page can still suggest the
    // shortcut.
    for (QLabel* label : unavailableView->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("Alt+B")) << label->text().toStdString();
    render(*unavailableView, QStringLiteral("keyboard-bookmark-unavailable"));

    EXPECT_EQ(keyboard->bookmarkNote(), nullptr) << "a reader that works leaves the row as it is";
}

}  // namespace
}  // namespace brimlet::test
