#pragma once

namespace brimlet {

class AgentMonitor;
class FocusController;
class LiveActivityCenter;

// Keeps the live activities in step with the services that publish them.
namespace LiveActivityFeeds {

// The focus timer's phase, clock text and progress.
void connectFocus(LiveActivityCenter& live, FocusController& focus);

// The pending permission requests and the earliest working turn's start.
void connectAgents(LiveActivityCenter& live, AgentMonitor& agents);

}  // namespace LiveActivityFeeds

}  // namespace brimlet
