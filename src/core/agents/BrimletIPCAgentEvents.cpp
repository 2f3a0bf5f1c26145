// The agent-event half of the channel, defined beside the record it carries.
#include "core/agents/AgentEvent.h"
#include "core/storage/BrimletIPC.h"
#include "core/storage/JSONWriter.h"

namespace brimlet::BrimletIPC {

void postAgentEvent(const AgentEvent& event) {
    auto text = JSONWriter::write(toJSON(event), {.pretty = false, .escapeSlashes = true});
    if (!text) return;
    postNotification(agentEventNotification, *text);
}

std::optional<AgentEvent> decodeAgentEvent(std::string_view text) {
    auto json = JSONValue::parse(text);
    if (!json) return std::nullopt;
    auto event = fromJSON<AgentEvent>(*json);
    if (!event) return std::nullopt;
    return std::move(*event);
}

}  // namespace brimlet::BrimletIPC
