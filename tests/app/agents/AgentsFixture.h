/*
 * Surrounds an AgentMonitor with in-memory settings and callbacks that record what it does. Tests
 * build events with event() and request(), and read the outcome from `effects` and `scriptWrites`,
 * which the constructor's callbacks fill.
 */
#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/agents/AgentMonitor.h"
#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/TestSupport.h"

namespace brimlet::test {

// A monitor over a temporary data folder with a settable clock; hooks count
// as connected, and the processes in `dead` as gone.
struct AgentsFixture {
    TempDir data;
    std::shared_ptr<MemoryDefaultsStore> store = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{store};
    Date clock = Date::fromSecondsSince1970(1750000000);
    // Declared after the preferences, the folder and the clock, since members initialise in that
    // order. The lambda reads `clock` at each call, so assigning to it moves the monitor's time.
    AgentMonitor monitor{prefs, data.path(), [this] { return clock; }};
    std::vector<AgentEffect> effects;
    std::vector<int32_t> dead;
    int scriptWrites = 0;

    AgentsFixture() {
        monitor.onEffect = [this](const AgentEffect& effect) { effects.push_back(effect); };
        // A pid of 0 or below counts as gone even while `dead` is empty.
        monitor.isAlive = [this](int32_t pid) {
            return pid > 0 && std::find(dead.begin(), dead.end(), pid) == dead.end();
        };
        monitor.hooksConnected = [] { return true; };
        monitor.rewriteScript = [this] { ++scriptWrites; };
    }

    AgentEvent event(const std::string& session, AgentEventKind kind, double secondsAgo = 0) {
        AgentEvent e(makeUUIDString(), AgentKind::claude, kind, std::string(rawValue(kind)), session,
                     clock.adding(-secondsAgo));
        e.cwd = "/home/mira/code/" + session;
        return e;
    }
    // The default hook is the test process itself, so isAlive accepts it until a test adds that
    // pid to `dead`.
    AgentEvent request(const std::string& session, const std::string& summary = "Run make deploy",
                       int32_t hook = static_cast<int32_t>(::getpid())) {
        AgentEvent e = event(session, AgentEventKind::permissionRequest);
        e.toolName = "Bash";
        e.toolSummary = summary;
        e.toolDetail = "make deploy";
        e.waitsForDecision = true;
        e.bridgePID = hook;
        return e;
    }
    std::filesystem::path agentsFolder() const { return data.path() / "Agents"; }
};

}  // namespace brimlet::test
