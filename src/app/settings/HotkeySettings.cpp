#include "app/settings/HotkeySettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/settings/SettingsStyle.h"
#include "app/settings/ShortcutRecorder.h"
#include "core/settings/Preferences.h"

namespace brimlet {

HotkeySettings::HotkeySettings(Preferences& p, HotKeyCenter* hotKeys, QWidget* parent) : SettingsForm(p, parent) {
    Preferences& prefs = this->prefs();
    section(QStringLiteral("Global shortcuts"));
    auto add = [&](const QString& label, PrefBinding<std::optional<KeyCombo>> binding) {
        auto* recorder = new ShortcutRecorder(std::move(binding), hotKeys);
        recorders_.push_back(recorder);
        onRefresh([recorder] { recorder->refresh(); });
        return labeledRow(label, recorder);
    };
    add(QStringLiteral("Open or close the brimlet"), BRIMLET_PREF(prefs, hotkeyToggle, HotkeyToggle));
    add(QStringLiteral("Clipboard history"), BRIMLET_PREF(prefs, hotkeyClipboard, HotkeyClipboard));
    add(QStringLiteral("Open the Tray"), BRIMLET_PREF(prefs, hotkeyTray, HotkeyTray));
    add(QStringLiteral("Start or pause focus"), BRIMLET_PREF(prefs, hotkeyFocus, HotkeyFocus));
    QWidget* bookmark =
        add(QStringLiteral("Bookmark the page in front"), BRIMLET_PREF(prefs, hotkeyBookmark, HotkeyBookmark));
    useAltB_ = SettingsStyle::button(QStringLiteral("Use Alt+B"));
    useAltB_->setObjectName(QStringLiteral("useAltB"));
    if (auto* layout = qobject_cast<QHBoxLayout*>(bookmark->layout())) layout->insertWidget(1, useAltB_);
    connect(useAltB_, &QPushButton::clicked, this, [&prefs] {
        prefs.setHotkeyBookmark(KeyCombo{11, KeyCombo::optionBit, "B"});
    });
    showWhen(useAltB_, [&prefs] { return !prefs.hotkeyBookmark().has_value(); });
    note(
        QStringLiteral("Shortcuts need Ctrl, Alt or Super. Press Backspace or Delete while recording to remove one, "
                       "Esc to cancel. A shortcut works in every application, so Alt+B no longer moves back a word "
                       "in terminals."));

    section(QStringLiteral("Inside the brimlet"));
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
