#pragma once

#include <string>

namespace brimlet {

// Opens a panel of the desktop's settings application.
class SettingsPanelOpener {
public:
    virtual ~SettingsPanelOpener() = default;

    // `panel` names a desktop-neutral panel: "camera", "location",
    // "notifications", "accessibility", "online-accounts", "privacy".
    // Returns whether a settings application was asked to open it.
    virtual bool openPanel(const std::string& panel) = 0;
};

}  // namespace brimlet
