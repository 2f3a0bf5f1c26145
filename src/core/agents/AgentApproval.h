#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/agents/AgentKind.h"
#include "core/storage/Date.h"
#include "core/storage/JSONCoding.h"

namespace brimlet {

struct AgentEvent;

// A permission request waiting for the user's answer. Its id is the request
// event's id, which also names the decision file that answers it.
struct AgentApproval {
    std::string id;
    std::string sessionID;
    AgentKind agent = AgentKind::claude;
    std::string project;
    std::string toolName;
    std::string summary;
    std::optional<std::string> detail;
    Date createdAt;
    bool canAlwaysAllow = false;
    std::optional<int32_t> bridgePID;  // the hook process that waits

    AgentApproval() = default;
    // For a permission-request event; `project` is its session's project.
    AgentApproval(const AgentEvent& event, std::string project);

    friend bool operator==(const AgentApproval&, const AgentApproval&) = default;
};

template <>
struct JSONCoding<AgentApproval> {
    static JSONValue encode(const AgentApproval& a);
    static std::expected<AgentApproval, std::string> decode(JSONView v);
};

}  // namespace brimlet
