#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/agents/AgentAppStatus.h"
#include "core/agents/AgentBridgeStore.h"
#include "core/agents/AgentEvent.h"
#include "core/agents/AgentKind.h"
#include "core/storage/Date.h"

namespace brimlet {

// One hook call: reports the agent's event to the running application and,
// for a permission request, waits a bounded time for the user's answer from
// the panel. Every contact with the system is a function, so tests drive it.
struct AgentHookBridge {
    // Pause between polls for a decision, and least time between re-reads of "app.json".
    static constexpr double pollInterval = 0.1;
    static constexpr double statusInterval = 1.0;
    // The longest wait, whatever "app.json" asks: safely below the time the
    // agent gives a permission hook, so the hook answers before the agent
    // gives up on it.
    static double longestWait();

    AgentKind agent = AgentKind::claude;
    AgentBridgeStore store;
    std::map<std::string, std::string> environment;
    int32_t pid = 0;
    std::function<std::optional<std::string>()> captureTTY;
    // Whether the application of a status still runs: its pid alive and,
    // when recorded, the same process start time.
    std::function<bool(int32_t pid, std::optional<uint64_t> startTime)> isAlive;
    std::function<void(const AgentEvent&)> post;
    std::function<Date()> now = &Date::now;
    std::function<void(double seconds)> sleep = &sleepFor;

    // The text to print for the agent, or nothing. Never fails.
    std::optional<std::string> handle(std::string_view input) const;

    static void sleepFor(double seconds);

private:
    bool applicationRuns(const AgentAppStatus& status) const;
};

}  // namespace brimlet
