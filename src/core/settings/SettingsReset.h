#pragma once

#include <string_view>
#include <vector>

namespace brimlet {

class DefaultsStore;

// "Reset All Settings": every key of the domain goes except the services'
// own bookkeeping, without which the next sync would adopt the reminders list
// as new (duplicating every task), deleted tasks would come back and a
// running timer would be lost.
namespace SettingsReset {

const std::vector<std::string_view>& keptKeys();
void resetAll(DefaultsStore& defaults);

}  // namespace SettingsReset

}  // namespace brimlet
