// Hook input of both agents: the event made of it, posted on the channel,
// decodes back equal, and its payload fits what a receiver takes.
#include "FuzzSupport.h"
#include "core/agents/AgentEvent.h"
#include "core/storage/BrimletIPC.h"

using namespace brimlet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::bytes(data, size);
    uint8_t choice = fuzz::takeByte(input);
    AgentKind agent = (choice & 1) ? AgentKind::codex : AgentKind::claude;
    auto json = JSONValue::parse(input);
    if (!json) return 0;
    std::optional<AgentTerminal> terminal;
    if (choice & 2) terminal = AgentTerminal{};
    auto event = AgentEvent::parse(*json, agent, "8F0C5C8E-1B7E-4C1A-9C1D-2B6F4E9A7D31",
                                   Date::fromSecondsSince1970(1766102400.125), terminal, 4242);
    if (!event) return 0;
    auto text = BrimletIPC::agentEventPayload(*event);
    fuzz::fuzzCheck(text.has_value(), "an event of hook input can be posted");
    fuzz::fuzzCheck(text->size() <= BrimletIPC::maxPayloadBytes, "a posted event fits a receiver's limit", *text);
    auto decoded = BrimletIPC::decodeAgentEvent(*text);
    fuzz::fuzzCheck(decoded.has_value(), "the posted event decodes", *text);
    fuzz::fuzzCheck(*decoded == *event, "the posted event decodes back equal", *text);
    return 0;
}
