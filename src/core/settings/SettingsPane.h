#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/storage/StringEnum.h"

namespace brimlet {

// The panes of the settings window in sidebar order (weather has no row).
BRIMLET_STRING_ENUM(SettingsPane, welcome, general, appearance, tabs, live, media, tray, clipboard, focus, calendar,
                    weather, shortcuts, agents, hotkeys, permissions, ai, about);

namespace SettingsPaneInfo {
// The sidebar and window title ("Keyboard" for hotkeys).
std::string_view title(SettingsPane pane);
// The sidebar symbol; empty for the weather pane, which has no row.
std::string_view symbol(SettingsPane pane);

struct Section {
    std::string_view header;  // empty for the first section
    std::vector<SettingsPane> panes;
};
// The sidebar's sections in order.
const std::vector<Section>& sidebar();
// The title the window shows for a selection (General when nothing is selected).
std::string_view windowTitle(std::optional<SettingsPane> selection);
}  // namespace SettingsPaneInfo

}  // namespace brimlet
