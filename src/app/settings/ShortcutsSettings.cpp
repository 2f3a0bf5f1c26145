#include "app/settings/ShortcutsSettings.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/settings/SettingsStyle.h"

namespace brimlet {

ShortcutsSettings::ShortcutsSettings(Preferences& prefs, QWidget* parent) : SettingsForm(prefs, parent) {
    section(QStringLiteral("Pinned to the Shortcuts tab"));
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("pinnedItems"));
    list->setMinimumHeight(220);
    list->setFrameShape(QFrame::NoFrame);
    list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    list->setEnabled(false);
    layout->addWidget(list);
    addRow(holder);
    footer(QStringLiteral("Drag apps or folders onto the Shortcuts tab in the brimlet to add them quickly."));

    section(QStringLiteral("Add"));
    std::vector<QWidget*> left;
    for (const char* title : {"App\u2026", "Folder\u2026", "Link\u2026", "Shortcut"}) {
        QPushButton* button = SettingsStyle::button(QString::fromUtf8(title));
        button->setEnabled(false);
        left.push_back(button);
    }
    QPushButton* restore = SettingsStyle::button(QStringLiteral("Restore Defaults"));
    restore->setEnabled(false);
    buttonRow(left, {restore});
    footer(QStringLiteral("The Shortcuts tab is not part of this version yet."));
    finish();
}

}  // namespace brimlet
