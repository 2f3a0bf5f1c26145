/*
 * Describes one thing that happened as a value of exactly one case, each with its own payload.
 * Producers can build effects through the named factory functions, and consumers ask as() for the
 * case they handle and get nullptr for the others. A new case needs a struct with equality, a
 * place in the variant and a factory.
 */
#pragma once

#include <string>
#include <variant>

#include "core/agents/AgentApproval.h"

namespace brimlet {

// What the tracker reports after an event or a decision, for the alerts,
// peeks and the monitor.
struct AgentEffect {
    struct SessionStarted {
        std::string sessionID;
        friend bool operator==(const SessionStarted&, const SessionStarted&) = default;
    };
    struct ApprovalRequested {
        AgentApproval approval;
        friend bool operator==(const ApprovalRequested&, const ApprovalRequested&) = default;
    };
    struct ApprovalCleared {
        std::string id;
        friend bool operator==(const ApprovalCleared&, const ApprovalCleared&) = default;
    };
    struct NeedsInput {
        std::string sessionID;
        std::string message;
        friend bool operator==(const NeedsInput&, const NeedsInput&) = default;
    };
    struct TurnFinished {
        std::string sessionID;
        friend bool operator==(const TurnFinished&, const TurnFinished&) = default;
    };

    std::variant<SessionStarted, ApprovalRequested, ApprovalCleared, NeedsInput, TurnFinished> value;

    // Several payloads hold just one string, so the case type is named explicitly; the string
    // alone would not tell which case is meant.
    static AgentEffect sessionStarted(std::string sessionID) { return {SessionStarted{std::move(sessionID)}}; }
    static AgentEffect approvalRequested(AgentApproval approval) { return {ApprovalRequested{std::move(approval)}}; }
    static AgentEffect approvalCleared(std::string id) { return {ApprovalCleared{std::move(id)}}; }
    static AgentEffect needsInput(std::string sessionID, std::string message) {
        return {NeedsInput{std::move(sessionID), std::move(message)}};
    }
    static AgentEffect turnFinished(std::string sessionID) { return {TurnFinished{std::move(sessionID)}}; }

    // The payload when the effect is of that case, else nullptr.
    template <class Case>
    const Case* as() const {
        // The pointer leads into this effect, so it must not be kept after the effect is destroyed
        // or assigned.
        return std::get_if<Case>(&value);
    }

    friend bool operator==(const AgentEffect&, const AgentEffect&) = default;
};

}  // namespace brimlet
