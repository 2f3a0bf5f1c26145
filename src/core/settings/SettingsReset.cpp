/*
 * Empties the settings store while carrying the values of a few listed keys across the wipe.
 * resetAll() reads the list from keptKeys(), so another key survives a reset once it is added
 * there.
 */
#include "core/settings/SettingsReset.h"

#include <optional>
#include <string>
#include <utility>

#include "core/settings/DefaultsStore.h"

namespace brimlet::SettingsReset {

const std::vector<std::string_view>& keptKeys() {
    static const std::vector<std::string_view> keys{"reminders.calendarID", "reminders.lastSync",
                                                    "tasks.deletedReminderIDs", "tasks.lastReminderCheck",
                                                    "focus.engine"};
    return keys;
}

void resetAll(DefaultsStore& defaults) {
    // Values must be taken out before clear(); a key without a value is skipped, so it stays
    // absent afterwards.
    std::vector<std::pair<std::string_view, JSONValue>> kept;
    for (std::string_view key : keptKeys())
        if (auto value = defaults.object(key)) kept.emplace_back(key, std::move(*value));
    DefaultsBatch batch(defaults);
    defaults.clear();
    for (auto& [key, value] : kept) defaults.set(key, std::move(value));
}

}  // namespace brimlet::SettingsReset
