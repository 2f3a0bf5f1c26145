/*
 * Builds the JSON reply to a permission request by filling one body object and wrapping it in the
 * envelope the agent expects; a decision left to the terminal returns before any JSON is made.
 */
#include "core/agents/AgentHookOutput.h"

#include "core/agents/AgentText.h"

namespace brimlet::AgentHookOutput {

std::optional<std::string> permission(AgentDecision decision, AgentKind agent,
                                      const std::optional<std::string>& message, const JSONValue* suggestions) {
    JSONValue::Object body;
    switch (decision) {
        case AgentDecision::terminal:
            return std::nullopt;
        case AgentDecision::allow:
            body.emplace("behavior", "allow");
            break;
        case AgentDecision::allowAlways:
            body.emplace("behavior", "allow");
            // Without a non-empty array of suggestions there is nothing to hand back, and the
            // reply is the same as for a single allow.
            if (agent == AgentKind::claude && suggestions && suggestions->asArray() && !suggestions->asArray()->empty())
                body.emplace("updatedPermissions", *suggestions);
            break;
        case AgentDecision::deny: {
            // A missing message and one that is empty after trimming both end in the default text.
            std::string_view reason = message ? AgentText::trimmed(*message) : std::string_view();
            body.emplace("behavior", "deny");
            body.emplace("message", reason.empty() ? defaultDenyMessage : reason);
            break;
        }
    }
    JSONValue output = JSONValue::object({
        {"hookSpecificOutput",
         JSONValue::object({{"hookEventName", "PermissionRequest"}, {"decision", JSONValue(std::move(body))}})},
    });
    return output.jsonString(false);
}

}  // namespace brimlet::AgentHookOutput
