#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/agents/AgentKind.h"
#include "core/agents/AgentTerminal.h"
#include "core/agents/AgentUsage.h"
#include "core/storage/Date.h"
#include "core/storage/JSONCoding.h"

namespace brimlet {

BRIMLET_STRING_ENUM(AgentSessionStatus, working, waiting, needsInput, idle, ended);

// One session of a coding agent as the panel shows it.
struct AgentSession {
    using Status = AgentSessionStatus;

    std::string id;  // the agent's session id
    AgentKind agent = AgentKind::claude;
    std::optional<std::string> cwd;
    Status status = Status::idle;
    Date startedAt;
    Date updatedAt;
    std::optional<Date> turnStartedAt;
    std::optional<double> lastTurnDuration;  // seconds
    std::optional<std::string> activity;
    std::optional<std::string> attention;
    std::optional<std::string> lastPrompt;
    std::optional<std::string> lastMessage;
    int64_t toolCount = 0;
    int64_t linesAdded = 0;
    int64_t linesRemoved = 0;
    std::vector<std::string> files;
    std::optional<std::string> model;
    std::optional<std::string> permissionMode;
    std::optional<std::string> transcriptPath;
    std::optional<AgentTerminal> terminal;
    std::optional<AgentUsage> usage;

    AgentSession() = default;
    // A new idle session first seen at `date`.
    AgentSession(std::string id, AgentKind agent, Date date);

    // The name the session is shown under: the working folder's last
    // component, "/" for the root folder, "Session" without a folder.
    std::string project() const;
    // Working or waiting for a permission answer.
    bool isActive() const { return status == Status::working || status == Status::waiting; }

    friend bool operator==(const AgentSession&, const AgentSession&) = default;
};

template <>
struct JSONCoding<AgentSession> {
    static JSONValue encode(const AgentSession& s);
    static std::expected<AgentSession, std::string> decode(JSONView v);
};

}  // namespace brimlet
