/*
 * Returns each agent's two display strings; a value other than codex gets the Claude wording.
 */
#include "core/agents/AgentKind.h"

namespace brimlet::AgentKindInfo {

std::string_view displayName(AgentKind agent) {
    return agent == AgentKind::codex ? "Codex" : "Claude Code";
}

std::string_view shortName(AgentKind agent) {
    return agent == AgentKind::codex ? "Codex" : "Claude";
}

}  // namespace brimlet::AgentKindInfo
