#pragma once

#include "app/settings/SettingsForm.h"

namespace brimlet {

// The items pinned to the Shortcuts tab. Until the launcher is part of the
// build the list is empty and its controls are disabled.
class ShortcutsSettings : public SettingsForm {
    Q_OBJECT
public:
    explicit ShortcutsSettings(Preferences& prefs, QWidget* parent = nullptr);
};

}  // namespace brimlet
