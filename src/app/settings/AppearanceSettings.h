#pragma once

#include "app/kit/SettingsForm.h"

namespace brimlet {

// The open panel's size, the accent colour, the artwork tint, the
// visualizer and the simulated brimlet.
class AppearanceSettings : public SettingsForm {
    Q_OBJECT
public:
    explicit AppearanceSettings(Preferences& prefs, QWidget* parent = nullptr);
};

}  // namespace brimlet
