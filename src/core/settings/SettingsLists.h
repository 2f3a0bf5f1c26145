#pragma once

#include <optional>
#include <set>
#include <vector>

#include "core/settings/SettingTypes.h"

namespace brimlet {

// The list rules of the Tabs & Widgets pane: what a toggle or a drag makes of
// the enabled tabs and the home widgets.
namespace SettingsLists {

// The enabled tabs in the user's order, then every other tab in header order.
std::vector<BrimletTab> displayedTabs(const std::vector<BrimletTab>& enabled);
// The list to store after a tab's toggle, or nothing when nothing is written
// (on while enabled; home switched off).
std::optional<std::vector<BrimletTab>> toggledTab(const std::vector<BrimletTab>& enabled, BrimletTab tab, bool on);
// Moves the displayed rows at `sources` in front of the row at `destination`
// (an offset counted before the move) and keeps only the enabled tabs.
std::vector<BrimletTab> movedTabs(const std::vector<BrimletTab>& enabled, const std::set<size_t>& sources,
                                  size_t destination);
// Switched on: appended, then put in the fixed order; off: removed wherever it is.
std::vector<HomeWidget> toggledWidget(const std::vector<HomeWidget>& widgets, HomeWidget widget, bool on);

}  // namespace SettingsLists

}  // namespace brimlet
