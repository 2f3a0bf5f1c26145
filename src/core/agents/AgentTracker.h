#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/agents/AgentApproval.h"
#include "core/agents/AgentDecision.h"
#include "core/agents/AgentEffect.h"
#include "core/agents/AgentEvent.h"
#include "core/agents/AgentSession.h"
#include "core/agents/AgentUsage.h"
#include "core/storage/Date.h"

namespace brimlet {

// The state machine of the coding-agent sessions: every known session and
// every permission request still waiting for an answer. A plain value that
// reads no clock (times come from events and arguments) and never fails.
struct AgentTracker {
    // Texts set as a session's attention and sent with needsInput effects.
    static constexpr std::string_view needsYourInput = "Needs your input";
    static constexpr std::string_view waitingInTerminal = "Waiting for you in the terminal";
    // How many touched files a session remembers; the oldest go first.
    static constexpr size_t fileLimit = 200;

    std::map<std::string, AgentSession, std::less<>> sessions;  // by session id
    std::vector<AgentApproval> approvals;                       // oldest first

    // Applies one event from a hook and reports what the user should learn of.
    std::vector<AgentEffect> apply(const AgentEvent& event);

    // The user answered in the application; the caller reports the cleared approval.
    void resolveApproval(std::string_view id, AgentDecision decision, Date at);

    // Removes the approvals that match (their hook process is gone); their
    // ids in list order. A waiting session left without approvals then waits
    // for the user in the terminal.
    std::vector<std::string> dropApprovals(const std::function<bool(const AgentApproval&)>& matches);

    // Stores a changed reading only, so an unchanged one changes nothing.
    void setUsage(const AgentUsage& usage, std::string_view sessionID);

    // Removes the session and its approvals.
    void removeSession(std::string_view id);

    // Removes ended sessions silent longer than `endedAfter` seconds and any
    // session silent longer than `silentAfter` seconds.
    void prune(Date now, double endedAfter, double silentAfter);

    bool hasPendingApproval(std::string_view sessionID) const;

    // Waiting, needs-input, working, idle, ended; then newest first, then by id.
    std::vector<AgentSession> orderedSessions() const;

    // The earliest turn start among working sessions.
    std::optional<Date> workingSince() const;

    friend bool operator==(const AgentTracker&, const AgentTracker&) = default;

private:
    std::vector<AgentEffect> clearApprovals(std::string_view sessionID);
};

}  // namespace brimlet
