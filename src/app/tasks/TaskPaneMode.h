#pragma once

#include <string_view>

#include "core/storage/StringEnum.h"

namespace brimlet {

class DefaultsStore;

// The Tasks tab's modes, in the picker's order; stored by raw value under
// "tasks.mode" in the standard defaults, shared by every panel.
BRIMLET_STRING_ENUM(TaskPaneMode, today, week, inbox);

namespace TaskPaneModes {
inline constexpr std::string_view defaultsKey = "tasks.mode";
// The stored mode; `today` when missing or not one of the three.
TaskPaneMode stored(const DefaultsStore& defaults);
void store(DefaultsStore& defaults, TaskPaneMode mode);
std::string_view title(TaskPaneMode mode);
}  // namespace TaskPaneModes

}  // namespace brimlet
