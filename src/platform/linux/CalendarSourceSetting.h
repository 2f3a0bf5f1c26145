#pragma once

#include <string>
#include <string_view>

namespace brimlet {

class DefaultsStore;

// Which store the calendars and the reminders lists are read from: the
// setting "calendars.source" in the standard domain, "automatic" (Evolution
// Data Server while its source registry has an owner on the session bus,
// else the folders), "eds" or "vdir". Anything else reads as automatic.
namespace CalendarSourceSetting {

inline constexpr std::string_view settingKey = "calendars.source";

std::string setting(const DefaultsStore& defaults);
// Whether the setting names Evolution Data Server now; for automatic this
// asks the session bus (never starting anything on it).
bool choosesEds(std::string_view setting);

}  // namespace CalendarSourceSetting

}  // namespace brimlet
