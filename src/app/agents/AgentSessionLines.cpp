/*
 * Turns a session or a request into short display texts, keeping no state between calls. Absent
 * details fall back to fixed wording or to no line at all. The countdown takes the current time as
 * an argument, so the caller decides how often it moves.
 */
#include "app/agents/AgentSessionLines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/agents/AgentHookBridge.h"
#include "core/agents/AgentText.h"

namespace brimlet::AgentSessionLines {

std::string statusLine(const AgentSession& session) {
    using S = AgentSessionStatus;
    switch (session.status) {
        case S::working:
            return session.activity.value_or("Thinking\u2026");
        case S::waiting:
            return "Waiting for your OK: " + session.activity.value_or("a tool");
        case S::needsInput:
            return session.attention.value_or("Needs your input");
        case S::idle:
            // The last message wins over the turn's duration; a session with neither is "Ready".
            if (session.lastMessage && !session.lastMessage->empty()) return AgentText::firstLine(*session.lastMessage);
            if (!session.lastTurnDuration) return "Ready";
            return "Finished in " + AgentText::duration(*session.lastTurnDuration);
        case S::ended:
            return "Session ended";
    }
    return {};
}

std::optional<std::string> usageLine(const AgentSession& session) {
    if (!session.usage) return std::nullopt;
    const AgentUsage& usage = *session.usage;
    std::vector<std::string> parts;
    if (usage.outputTokens > 0) parts.push_back(AgentText::tokens(usage.outputTokens) + " out");
    // A limit that is present but not finite adds no part, and the context does not replace it:
    // the second branch needs the limit to be absent.
    if (usage.primaryLimitPercent && std::isfinite(*usage.primaryLimitPercent)) {
        // A used share of a limit: clamped before the conversion, which
        // overflows for values a transcript may still hold (1e30).
        double percent = std::clamp(*usage.primaryLimitPercent, 0.0, 100.0);
        parts.push_back("5h limit " + std::to_string(static_cast<long long>(std::round(percent))) + "%");
    }
    else if (!usage.primaryLimitPercent && usage.contextTokens > 0)
        parts.push_back(AgentText::tokens(usage.contextTokens) + " context");
    if (parts.empty()) return std::nullopt;
    std::string line = parts.front();
    for (size_t i = 1; i < parts.size(); ++i) line += " \u00B7 " + parts[i];
    return line;
}

// A NaN setting counts as no wait, and an infinite one is cut to the hook's longest wait. With a
// 60 second wait, a request is at 30 after half a minute and at -10 after 70 seconds, which
// countdownText() shows as "now".
double secondsLeft(const AgentApproval& approval, double waitSetting, Date now) {
    double wait = std::isnan(waitSetting) ? 0 : std::min(waitSetting, AgentHookBridge::longestWait());
    return approval.createdAt.adding(wait).secondsSince(now);
}

std::string countdownText(const AgentApproval& approval, double waitSetting, Date now) {
    double left = secondsLeft(approval, waitSetting, now);
    return left > 0 ? AgentText::duration(left) : "now";
}

}  // namespace brimlet::AgentSessionLines
