/*
 * Builds the page that records global shortcuts and lists the fixed keys and the command line. The
 * shortcut slots live in one shared vector, from which each recorder gets its binding and through
 * which it looks for clashes with the others. The bookmark slot gets extra treatment after the
 * loop: its recorder is switched off with a note when the feature is unavailable, or joined by a
 * button that stores Alt+B. That code finds the slot by its last position.
 */
#include "app/settings/HotkeySettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/kit/SettingsStyle.h"
#include "app/settings/ShortcutRecorder.h"
#include "core/settings/Preferences.h"

namespace brimlet {

HotkeySettings::HotkeySettings(Preferences& p, HotKeyCenter* hotKeys, std::optional<std::string> bookmarkUnavailable,
                               QWidget* parent)
    : SettingsForm(p, parent) {
    Preferences& prefs = this->prefs();
    section(QStringLiteral("Global shortcuts"));
    struct Slot {
        QString label;
        PrefBinding<std::optional<KeyCombo>> binding;
    };
    // Shared ownership keeps the slots alive after the constructor returns, as the clash checks
    // below still read them. The bookmark entry must stay last, because the code after the loop
    // reaches it through recorders_.back() and the last row made.
    auto shortcuts = std::make_shared<std::vector<Slot>>(std::vector<Slot>{
        {QStringLiteral("Open or close the brimlet"), BRIMLET_PREF(prefs, hotkeyToggle, HotkeyToggle)},
        {QStringLiteral("Clipboard history"), BRIMLET_PREF(prefs, hotkeyClipboard, HotkeyClipboard)},
        {QStringLiteral("Open the Tray"), BRIMLET_PREF(prefs, hotkeyTray, HotkeyTray)},
        {QStringLiteral("Start or pause focus"), BRIMLET_PREF(prefs, hotkeyFocus, HotkeyFocus)},
        {QStringLiteral("Bookmark the page in front"), BRIMLET_PREF(prefs, hotkeyBookmark, HotkeyBookmark)},
    });
    QWidget* bookmark = nullptr;
    for (size_t index = 0; index < shortcuts->size(); ++index) {
        auto* recorder = new ShortcutRecorder((*shortcuts)[index].binding, hotKeys);
        // The other shortcuts' combinations, read when asked: they change as the user records.
        recorder->heldElsewhere = [shortcuts, index](const KeyCombo& combo) -> std::optional<QString> {
            for (size_t other = 0; other < shortcuts->size(); ++other) {
                // A recorder skips its own slot, so recording the same keys again is not a clash.
                if (other == index) continue;
                std::optional<KeyCombo> held = (*shortcuts)[other].binding.get();
                // Only the key code and the modifiers are compared. If the focus slot is offered
                // the combination stored for the bookmark, index 3 meets a match at 4 and gets the
                // label "Bookmark the page in front" back.
                if (held && held->keyCode == combo.keyCode && held->modifiers == combo.modifiers)
                    return (*shortcuts)[other].label;
            }
            return std::nullopt;
        };
        recorders_.push_back(recorder);
        onRefresh([recorder] { recorder->refresh(); });
        // Overwritten on each pass, so after the loop it holds the row of the last slot.
        bookmark = labeledRow((*shortcuts)[index].label, recorder);
    }
    if (bookmarkUnavailable) {
        // Nothing here can read the page in front: no key is grabbed for it,
        // so there is nothing to record, and a stored one is kept as it is.
        recorders_.back()->setEnabled(false);
        // Only the recorder is hidden. The row keeps its label, and the note that follows gives
        // the reason.
        recorders_.back()->hide();
        bookmarkNote_ = note(QString::fromStdString(*bookmarkUnavailable));
        bookmarkNote_->setObjectName(QStringLiteral("bookmarkUnavailable"));
    } else {
        useAltB_ = SettingsStyle::button(QStringLiteral("Use Alt+B"));
        useAltB_->setObjectName(QStringLiteral("useAltB"));
        // Position 1 makes the button the second item in the row's layout.
        if (auto* layout = qobject_cast<QHBoxLayout*>(bookmark->layout())) layout->insertWidget(1, useAltB_);
        connect(useAltB_, &QPushButton::clicked, this, [&prefs] {
            prefs.setHotkeyBookmark(KeyCombo{11, KeyCombo::optionBit, "B"});
        });
        // The offer is made only while no bookmark shortcut is stored, so it cannot overwrite one
        // the user recorded.
        showWhen(useAltB_, [&prefs] { return !prefs.hotkeyBookmark().has_value(); });
    }
    QString shortcutsNote = QStringLiteral(
        "Shortcuts need Ctrl, Alt or Super. Press Backspace or Delete while recording to remove one, Esc to cancel.");
    // The warning about Alt+B applies only where a bookmark shortcut can be set, so it is left out
    // when the feature is unavailable.
    if (!bookmarkUnavailable)
        shortcutsNote += QStringLiteral(
            " A shortcut works in every application, so Alt+B no longer moves back a word in terminals.");
    note(shortcutsNote);

    section(QStringLiteral("Inside the brimlet"));
    // Capturing by reference is fine here because the helper is called only inside this
    // constructor and is not stored. These keys are plain text without a binding, so the page
    // cannot change them.
    auto fixed = [&](const QString& label, const QString& keys) {
        QLabel* value = SettingsStyle::label(keys, SettingsStyle::Text::secondary);
        labeledRow(label, value);
    };
    fixed(QStringLiteral("Switch tabs"), QStringLiteral("Ctrl+1 \u2026 Ctrl+9"));
    fixed(QStringLiteral("Close the brimlet"), QStringLiteral("Esc"));
    fixed(QStringLiteral("Turn the current line into a task"), QStringLiteral("Ctrl+\u21A9 in Notes"));
    fixed(QStringLiteral("Choose and copy an item; type to search"),
          QStringLiteral("\u2191 \u2193 \u21A9 in Clipboard"));
    fixed(QStringLiteral("Switch tabs (touchpad)"), QStringLiteral("Swipe sideways"));

    section(QStringLiteral("Command line"));
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(4);
    QLabel* usage = SettingsStyle::label(
        QStringLiteral("brimletbrimlet --toggle | --open <tab> | --focus [minutes] | --stop-focus"),
        SettingsStyle::Text::monospaced);
    // Lets the user select the command with the mouse and copy it.
    usage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    usage->setWordWrap(true);
    layout->addWidget(usage);
    QLabel* caption =
        SettingsStyle::label(QStringLiteral("Run it from a terminal, a keyboard shortcut of your desktop or a script."),
                             SettingsStyle::Text::caption);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    addRow(row);
    finish();
}

}  // namespace brimlet
