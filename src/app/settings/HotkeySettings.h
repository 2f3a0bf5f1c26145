#pragma once

#include "app/settings/SettingsForm.h"

class QPushButton;

namespace brimlet {

class HotKeyCenter;
class ShortcutRecorder;

// The Keyboard pane: the five global hot keys with their recorders, the
// fixed keys inside the open brimlet and the command line.
class HotkeySettings : public SettingsForm {
    Q_OBJECT
public:
    HotkeySettings(Preferences& prefs, HotKeyCenter* hotKeys, QWidget* parent = nullptr);

    // In the order of the rows: toggle, clipboard, tray, focus, bookmark.
    const std::vector<ShortcutRecorder*>& recorders() const { return recorders_; }
    QPushButton* useAltBButton() const { return useAltB_; }

private:
    std::vector<ShortcutRecorder*> recorders_;
    QPushButton* useAltB_ = nullptr;
};

}  // namespace brimlet
