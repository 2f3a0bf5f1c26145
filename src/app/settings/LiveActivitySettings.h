#pragma once

#include "app/kit/SettingsForm.h"

class QPushButton;

namespace brimlet {

class LiveActivityCenter;

// What the closed brimlet shows, which peeks appear, and a preview peek.
class LiveActivitySettings : public SettingsForm {
    Q_OBJECT
public:
    LiveActivitySettings(Preferences& prefs, LiveActivityCenter* live, QWidget* parent = nullptr);
    // Shows a sample peek for 3.2 s.
    void previewPeek();

private:
    LiveActivityCenter* live_;
};

}  // namespace brimlet
