#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/agents/AgentDecision.h"
#include "core/agents/AgentKind.h"
#include "core/storage/JSONValue.h"

namespace brimlet {

// The permission reply that the agent reads from the hook's standard output.
namespace AgentHookOutput {

inline constexpr std::string_view defaultDenyMessage = "The user denied this from BrimletBrimlet.";

// Compact JSON with sorted keys, or nothing for `terminal` (the agent asks
// in its own terminal). "Always allow" hands Claude Code's own suggestions
// back; Codex takes no rules, so it gets a plain allow.
std::optional<std::string> permission(AgentDecision decision, AgentKind agent,
                                      const std::optional<std::string>& message, const JSONValue* suggestions);

}  // namespace AgentHookOutput

}  // namespace brimlet
