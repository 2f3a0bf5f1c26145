#pragma once

#include <optional>
#include <string>

#include "core/agents/AgentApproval.h"
#include "core/agents/AgentSession.h"
#include "core/storage/Date.h"

namespace brimlet {

// The texts the Agents tab shows for sessions and requests.
namespace AgentSessionLines {

// What the session is doing, in one line.
std::string statusLine(const AgentSession& session);
// Output tokens, and the 5-hour limit or else the context; nothing when empty.
std::optional<std::string> usageLine(const AgentSession& session);

// The seconds a waiting hook still waits: from the request's creation, the
// smaller of the setting and the hook's own longest wait.
double secondsLeft(const AgentApproval& approval, double waitSetting, Date now);
// The countdown: the time left, or "now".
std::string countdownText(const AgentApproval& approval, double waitSetting, Date now);

}  // namespace AgentSessionLines

}  // namespace brimlet
