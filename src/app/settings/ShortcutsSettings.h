#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <optional>

#include "app/kit/SettingsForm.h"
#include "core/items/LauncherItem.h"

class QMenu;

namespace brimlet {

class LauncherStore;
class SettingsReorderList;

// The items pinned to the Shortcuts tab: listed with icon, name and target,
// reordered by dragging, renamed and removed, added from the pickers, and
// restored to the defaults. Every change goes through the launcher, which
// saves at once; the tab follows the same store. Without the launcher the
// controls are disabled.
class ShortcutsSettings : public SettingsForm {
    Q_OBJECT
public:
    ShortcutsSettings(Preferences& prefs, LauncherStore* launcher, QWidget* parent = nullptr);

    SettingsReorderList* itemList() const { return list_; }
    QMenu* shortcutMenu() const { return shortcutMenu_; }
    // The open rename sheet and its field, or null.
    QDialog* renameSheet() const { return sheet_; }
    QLineEdit* renameField() const { return nameField_; }

    // The kind's symbol where the item has no icon.
    static const char* symbol(LauncherKind kind);

protected:
    // The system's shortcut names are read again each time the pane is shown.
    void showEvent(QShowEvent* event) override;
    // A rename does not outlive the pane on screen.
    void hideEvent(QHideEvent* event) override;

private:
    void rebuildRows();
    void rebuildShortcutMenu();
    void openRename(const LauncherItem& item);
    void finishRename(bool accepted);

    LauncherStore* launcher_;
    SettingsReorderList* list_ = nullptr;
    QMenu* shortcutMenu_ = nullptr;
    std::optional<LauncherItem> renaming_;
    QPointer<QDialog> sheet_;
    QPointer<QLineEdit> nameField_;
};

}  // namespace brimlet
