#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/SettingsPanelOpener.h"

namespace brimlet {

// Best effort: the settings application of GNOME (gnome-control-center) or
// KDE Plasma (systemsettings), found on PATH and started detached with the
// panel's name there. Other desktops open nothing.
class DesktopSettingsPanelOpener final : public SettingsPanelOpener {
public:
    bool openPanel(const std::string& panel) override;

    enum class Desktop { gnome, kde, other };
    static Desktop currentDesktop();
    // The program and its argument for a panel on a desktop, when it has one.
    struct Launch {
        std::string program;
        std::string argument;
    };
    static std::optional<Launch> launchFor(Desktop desktop, std::string_view panel);
};

}  // namespace brimlet
