/*
 * Lays out the options for dropped files, the item count, and the buttons that open the tray
 * folder and clear the tray. The two options are bound to preferences, while the count and the
 * clear button read the TrayStore. The store may be null: the count is then 0 and clearing is
 * disabled.
 */
#include "app/settings/TraySettings.h"

#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include "app/items/TrayStore.h"
#include "app/kit/SettingsStyle.h"
#include "core/settings/Preferences.h"
#include "core/storage/BrimletPaths.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace brimlet {

TraySettings::TraySettings(Preferences& p, TrayStore* tray, QWidget* parent) : SettingsForm(p, parent) {
    Preferences& prefs = this->prefs();
    section(QStringLiteral("Dropping files"));
    toggle(QStringLiteral("Open the Tray when dragging files near the brimlet"),
           BRIMLET_PREF(prefs, openTrayOnDrag, OpenTrayOnDrag));
    toggle(QStringLiteral("Keep a copy of dropped files"), BRIMLET_PREF(prefs, trayCopyFiles, TrayCopyFiles));
    QLabel* copies = note(
        QStringLiteral("Copies are kept in BrimletBrimlet's data folder, so the originals can be moved or deleted."));
    QLabel* references = note(QStringLiteral("The Tray keeps references to the original files."));
    // The condition is put on the note's parent widget rather than on the label alone. This
    // condition and the next are opposites, so one note applies at a time.
    showWhen(copies->parentWidget(), [&prefs] { return prefs.trayCopyFiles(); });
    showWhen(references->parentWidget(), [&prefs] { return !prefs.trayCopyFiles(); });

    section(QStringLiteral("Contents"));
    QLabel* count = valueRow(QStringLiteral("Items in Tray"),
                             [tray] { return tray ? QString::number(tray->items().size()) : QStringLiteral("0"); });
    count->setObjectName(QStringLiteral("trayCount"));
    QPushButton* show = SettingsStyle::button(QStringLiteral("Show Tray Folder"));
    show->setObjectName(QStringLiteral("showTrayFolder"));
    connect(show, &QPushButton::clicked, this, [] {
        std::filesystem::path folder = BrimletPaths::dataDirectory() / "Tray";
        std::error_code ignored;
        // The folder may not exist before the first copy is kept. An existing folder is no error,
        // and after a failure the open is still attempted.
        std::filesystem::create_directories(folder, ignored);
        Platform::workspace().openPath(folder.string());
    });
    QPushButton* clear = SettingsStyle::button(QStringLiteral("Clear Tray"), SettingsStyle::Role::destructive);
    clear->setObjectName(QStringLiteral("clearTray"));
    connect(clear, &QPushButton::clicked, this, [tray] {
        if (tray) tray->clear();
    });
    enableWhen(clear, [tray] { return tray && !tray->items().empty(); });
    buttonRow({show}, {clear});
    // Items come and go without a preference changing, so the form also follows the store's own
    // signal.
    follow(tray, &TrayStore::itemsChanged);
    finish();
}

}  // namespace brimlet
