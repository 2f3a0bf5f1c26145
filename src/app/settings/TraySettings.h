#pragma once

#include "app/kit/SettingsForm.h"

namespace brimlet {

class TrayStore;

// How drops on the brimlet are kept, how many items the tray holds, its
// folder, and clearing it.
class TraySettings : public SettingsForm {
    Q_OBJECT
public:
    TraySettings(Preferences& prefs, TrayStore* tray, QWidget* parent = nullptr);
};

}  // namespace brimlet
