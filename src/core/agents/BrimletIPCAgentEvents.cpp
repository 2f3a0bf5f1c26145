// The agent-event half of the channel, defined beside the record it carries.
#include <iterator>

#include "core/agents/AgentEvent.h"
#include "core/storage/BrimletIPC.h"
#include "core/storage/JSONWriter.h"

namespace brimlet::BrimletIPC {

std::optional<std::string> agentEventPayload(const AgentEvent& event) {
    auto encode = [](const AgentEvent& e) {
        return JSONWriter::write(toJSON(e), {.pretty = false, .escapeSlashes = true});
    };
    auto text = encode(event);
    if (!text) return std::nullopt;
    if (text->size() <= maxPayloadBytes) return std::move(*text);
    if (!event.change) return std::nullopt;
    // An apply_patch can name a hundred thousand files: keep the latest that fit beside the rest.
    AgentEvent bounded = event;
    auto& files = bounded.change->files;
    files.clear();
    auto base = encode(bounded);
    if (!base || base->size() > maxPayloadBytes) return std::nullopt;
    size_t room = maxPayloadBytes - base->size();
    auto first = event.change->files.end();
    while (first != event.change->files.begin()) {
        auto written = JSONWriter::write(JSONValue(*std::prev(first)), {.pretty = false, .escapeSlashes = true});
        size_t cost = (written ? written->size() : 0) + 1;  // and its comma
        if (!written || cost > room) break;
        room -= cost;
        --first;
    }
    files.assign(first, event.change->files.end());
    text = encode(bounded);
    if (!text || text->size() > maxPayloadBytes) return std::nullopt;
    return std::move(*text);
}

void postAgentEvent(const AgentEvent& event) {
    if (auto text = agentEventPayload(event)) postNotification(agentEventNotification, *text);
}

std::optional<AgentEvent> decodeAgentEvent(std::string_view text) {
    auto json = JSONValue::parse(text);
    if (!json) return std::nullopt;
    auto event = fromJSON<AgentEvent>(*json);
    if (!event) return std::nullopt;
    return std::move(*event);
}

}  // namespace brimlet::BrimletIPC
