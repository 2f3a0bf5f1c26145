/*
 * Settles which calendar store is used: setting reduces whatever is stored to one of three words,
 * and choosesEds turns a word into yes or no, asking EdsRegistry only when neither store is named.
 */
#include "platform/linux/CalendarSourceSetting.h"

#include "core/settings/DefaultsStore.h"
#include "core/storage/JSONValue.h"
#include "platform/linux/EdsRegistry.h"

namespace brimlet::CalendarSourceSetting {

std::string setting(const DefaultsStore& defaults) {
    if (auto value = defaults.object(settingKey))
        if (const std::string* s = value->asString(); s && (*s == "eds" || *s == "vdir")) return *s;
    return "automatic";
}

bool choosesEds(std::string_view setting) {
    if (setting == "eds") return true;
    if (setting == "vdir") return false;
    return EdsRegistry::isRunning();
}

}  // namespace brimlet::CalendarSourceSetting
