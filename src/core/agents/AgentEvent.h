#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/agents/AgentChange.h"
#include "core/agents/AgentDecision.h"
#include "core/agents/AgentKind.h"
#include "core/agents/AgentTerminal.h"
#include "core/storage/Date.h"
#include "core/storage/JSONCoding.h"
#include "core/storage/JSONValue.h"

namespace brimlet {

// What one hook call reports. The raw value is the case name.
BRIMLET_STRING_ENUM(AgentEventKind, sessionStart, prompt, toolStart, toolEnd, permissionRequest, permissionResolved,
                    notification, stop, interrupt, sessionEnd, other);

namespace AgentEventKindInfo {
// Whether the hook records the agent's terminal for this kind.
bool capturesTerminal(AgentEventKind kind);
// Exact, case-sensitive; both agents share the table. Unknown names give `other`.
AgentEventKind fromHookEventName(std::string_view name);
}  // namespace AgentEventKindInfo

// One hook call of a coding agent as a record: the object of the agent-event
// notification and the content of a pending file.
struct AgentEvent {
    using Kind = AgentEventKind;

    // Caps, in user-perceived characters, of the texts taken from hook input.
    static constexpr size_t toolSummaryLimit = 140;
    static constexpr size_t toolDetailLimit = 2400;
    static constexpr size_t promptLimit = 400;
    static constexpr size_t messageLimit = 1200;
    // The same texts in bytes, and every other text of the event: emoji and
    // combining marks make a few characters many bytes.
    static constexpr size_t toolSummaryBytes = 1024;
    static constexpr size_t toolDetailBytes = 16 * 1024;
    static constexpr size_t promptBytes = 4 * 1024;
    static constexpr size_t messageBytes = 8 * 1024;
    static constexpr size_t otherTextBytes = 4 * 1024;  // paths, names, ids
    // The longest compact JSON of an event: what the channel's receiver takes.
    static constexpr size_t maxEncodedBytes = 64 * 1024;

    // The hook event name of our own permissionResolved events.
    static constexpr std::string_view resolvedEventName = "BrimletBrimletPermissionResolved";

    std::string id;  // upper-case UUID text; names the pending file
    AgentKind agent = AgentKind::claude;
    Kind kind = Kind::other;
    std::string hookEventName;
    std::string sessionID;
    Date date;
    std::optional<std::string> cwd;
    std::optional<std::string> transcriptPath;
    std::optional<std::string> model;
    std::optional<std::string> permissionMode;
    std::optional<std::string> toolName;
    std::optional<std::string> toolSummary;
    std::optional<std::string> toolDetail;
    std::optional<std::string> prompt;
    std::optional<std::string> message;
    std::optional<std::string> notificationType;
    std::optional<AgentChange> change;      // toolEnd only
    std::optional<AgentTerminal> terminal;  // kinds that capture the terminal only
    std::optional<int32_t> bridgePID;       // the hook process that sent it
    bool waitsForDecision = false;
    bool canAlwaysAllow = false;
    std::optional<std::string> requestID;     // permissionResolved only
    std::optional<AgentDecision> resolution;  // permissionResolved only

    AgentEvent() = default;
    AgentEvent(std::string id, AgentKind agent, Kind kind, std::string hookEventName, std::string sessionID, Date date);

    // The event for the agent's hook input, or nothing when the input is not
    // an object with a non-empty session_id.
    static std::optional<AgentEvent> parse(const JSONValue& input, AgentKind agent, std::string id, Date date,
                                           std::optional<AgentTerminal> terminal, std::optional<int32_t> bridgePID);

    // Shortens the longest texts until the compact JSON fits `maxBytes`.
    void fitEncoding(size_t maxBytes = maxEncodedBytes);
    size_t encodedSize() const;

    // Our own event that ends a permission wait without an answer from the panel.
    static AgentEvent resolved(const AgentEvent& request, AgentDecision decision, Date date);

    friend bool operator==(const AgentEvent&, const AgentEvent&) = default;
};

template <>
struct JSONCoding<AgentEvent> {
    static JSONValue encode(const AgentEvent& event);
    static std::expected<AgentEvent, std::string> decode(JSONView value);
};

}  // namespace brimlet
