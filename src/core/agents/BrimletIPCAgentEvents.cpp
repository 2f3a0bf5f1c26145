// The agent-event half of the channel, defined beside the record it carries.
#include "core/agents/AgentEvent.h"
#include "core/storage/BrimletIPC.h"
#include "core/storage/JSONWriter.h"

namespace brimlet::BrimletIPC {

// The event is encoded whole first, and only one that exceeds maxPayloadBytes is copied and
// reduced, leaving the caller's event unchanged.
std::optional<std::string> agentEventPayload(const AgentEvent& event) {
    auto encode = [](const AgentEvent& e) {
        return JSONWriter::write(toJSON(e), {.pretty = false, .escapeSlashes = true});
    };
    auto text = encode(event);
    if (!text) return std::nullopt;
    if (text->size() <= maxPayloadBytes) return std::move(*text);
    AgentEvent bounded = event;
    bounded.fitEncoding(maxPayloadBytes);
    text = encode(bounded);
    // The size is measured again after reduction, so a returned payload never exceeds the limit.
    if (!text || text->size() > maxPayloadBytes) return std::nullopt;
    return std::move(*text);
}

// An event that cannot be encoded within the limit is dropped without notice to the caller.
void postAgentEvent(const AgentEvent& event) {
    if (auto text = agentEventPayload(event)) postNotification(agentEventNotification, *text);
}

// Text that is not JSON and JSON that is not an event both give nothing.
std::optional<AgentEvent> decodeAgentEvent(std::string_view text) {
    auto json = JSONValue::parse(text);
    if (!json) return std::nullopt;
    auto event = fromJSON<AgentEvent>(*json);
    if (!event) return std::nullopt;
    return std::move(*event);
}

}  // namespace brimlet::BrimletIPC
