/*
 * Loads and saves the mode as its raw string under one defaults key, and gives each mode the title
 * shown to the user.
 */
#include "app/tasks/TaskPaneMode.h"

#include "core/settings/DefaultsStore.h"

namespace brimlet::TaskPaneModes {

TaskPaneMode stored(const DefaultsStore& defaults) {
    auto value = defaults.object(defaultsKey);
    // A value that isn't a string counts as missing; asString() is checked here because the next
    // line dereferences it.
    if (!value || !value->asString()) return TaskPaneMode::today;
    return enumFromRaw<TaskPaneMode>(*value->asString()).value_or(TaskPaneMode::today);
}

void store(DefaultsStore& defaults, TaskPaneMode mode) {
    defaults.set(defaultsKey, JSONValue(std::string(rawValue(mode))));
}

std::string_view title(TaskPaneMode mode) {
    switch (mode) {
        case TaskPaneMode::today:
            return "Today";
        case TaskPaneMode::week:
            return "Week";
        case TaskPaneMode::inbox:
            return "Inbox";
    }
    return "";
}

}  // namespace brimlet::TaskPaneModes
