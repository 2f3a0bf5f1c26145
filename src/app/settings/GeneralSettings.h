#pragma once

#include <functional>

#include "app/kit/SettingsForm.h"

class QCheckBox;

namespace brimlet {

// Start-up, opening and closing, the default tab, the displays, and the
// reset of all settings.
class GeneralSettings : public SettingsForm {
    Q_OBJECT
public:
    explicit GeneralSettings(Preferences& prefs, QWidget* parent = nullptr);

    // Asks (a modal alert), then resets every setting but the services' own
    // bookkeeping. Returns whether it reset.
    bool confirmReset();
    // The question before a reset; tests answer it.
    static std::function<bool()>& askToReset();

    QCheckBox* launchAtLoginToggle() const { return launchAtLogin_; }
    // Shown beside the icon's switch while the desktop has no tray.
    static QString noTrayText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void launchAtLoginChanged(bool on);
    QCheckBox* launchAtLogin_ = nullptr;
};

}  // namespace brimlet
