#pragma once

#include <string_view>

#include "core/storage/StringEnum.h"

namespace brimlet {

// The coding-agent command-line tools we follow. The raw value is the agent
// word of the hook command line and of every agent record.
BRIMLET_STRING_ENUM(AgentKind, claude, codex);

namespace AgentKindInfo {
std::string_view displayName(AgentKind agent);  // "Claude Code", "Codex"
std::string_view shortName(AgentKind agent);    // "Claude", "Codex"
}  // namespace AgentKindInfo

}  // namespace brimlet
