#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brimlet {

// Opens the desktop settings where the user grants what a feature needs.
// Best effort: desktops without a known settings application open nothing.
namespace SystemSettings {

// `anchor` is one of "Privacy_Calendars", "Privacy_Reminders",
// "Privacy_LocationServices", "Privacy_Automation", "Privacy_Camera",
// "Privacy_Accessibility"; another text opens nothing.
void open(std::string_view anchor);
void openNotifications();

// The settings panel an anchor opens here, if any.
std::optional<std::string> panelForAnchor(std::string_view anchor);

}  // namespace SystemSettings

}  // namespace brimlet
