#pragma once

#include <optional>
#include <string>

#include "app/kit/SettingsForm.h"

class QLabel;
class QPushButton;

namespace brimlet {

class HotKeyCenter;
class ShortcutRecorder;

// The Keyboard pane: the five global hot keys with their recorders, the
// fixed keys inside the open brimlet and the command line. Where the page in
// front cannot be read (`bookmarkUnavailable`, the reader's own reason), the
// bookmark row says why and offers nothing to record.
class HotkeySettings : public SettingsForm {
    Q_OBJECT
public:
    HotkeySettings(Preferences& prefs, HotKeyCenter* hotKeys, std::optional<std::string> bookmarkUnavailable,
                   QWidget* parent = nullptr);

    // In the order of the rows: toggle, clipboard, tray, focus, bookmark.
    const std::vector<ShortcutRecorder*>& recorders() const { return recorders_; }
    QPushButton* useAltBButton() const { return useAltB_; }
    // The bookmark row's reason for being inactive; null while it works.
    QLabel* bookmarkNote() const { return bookmarkNote_; }

private:
    std::vector<ShortcutRecorder*> recorders_;
    QPushButton* useAltB_ = nullptr;
    QLabel* bookmarkNote_ = nullptr;
};

}  // namespace brimlet
