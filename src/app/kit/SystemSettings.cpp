/*
 * Maps privacy anchors to desktop settings panels and opens them through the platform layer:
 * open() looks the anchor up with panelForAnchor() and passes the panel on, and an unknown anchor
 * ends there without a call.
 */
#include "app/kit/SystemSettings.h"

#include <array>
#include <utility>

#include "platform/Platform.h"

namespace brimlet::SystemSettings {

std::optional<std::string> panelForAnchor(std::string_view anchor) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kPanels = {{
        {"Privacy_Calendars", "online-accounts"},  // the calendar folders sync through online accounts
        {"Privacy_Reminders", "online-accounts"},
        {"Privacy_LocationServices", "location"},
        {"Privacy_Automation", "privacy"},
        {"Privacy_Camera", "camera"},
        {"Privacy_Accessibility", "accessibility"},
    }};
    // A plain scan, so the entries need no order; the match is exact, and "privacy_camera" finds
    // nothing.
    for (auto [name, panel] : kPanels)
        if (name == anchor) return std::string(panel);
    return std::nullopt;
}

void open(std::string_view anchor) {
    if (auto panel = panelForAnchor(anchor)) Platform::settingsPanels().openPanel(*panel);
}

void openNotifications() {
    Platform::settingsPanels().openPanel("notifications");
}

}  // namespace brimlet::SystemSettings
