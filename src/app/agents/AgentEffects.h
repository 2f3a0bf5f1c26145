#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/agents/AgentEffect.h"
#include "core/agents/AgentKind.h"

namespace brimlet {

class LiveActivityCenter;
class Preferences;
struct AgentTracker;

// The application's reactions to what the agent monitor reports: the Agents
// tab or a peek for a permission request, peeks for an agent that needs the
// user or finished its turn, and the optional notifications.
namespace AgentEffects {

struct Context {
    Preferences& prefs;
    LiveActivityCenter& live;
    const AgentTracker& tracker;
    // Opens the active panel on the Agents tab when it is closed; true when
    // it now shows that tab.
    std::function<bool()> presentAgentsTab;
    // Whether an open panel shows the request where it keeps the user's tab:
    // the badge of its Agents tab button.
    std::function<bool()> showInOpenPanel;
    std::function<void(const std::string& title, const std::string& body, bool sound)> notify;
};

// The symbol an agent is shown by.
std::string_view glyph(AgentKind agent);
// "Wants to " and the summary with its first character lower-cased.
std::string wantsTo(std::string_view summary);

void handle(const AgentEffect& effect, const Context& context);

}  // namespace AgentEffects

}  // namespace brimlet
