#pragma once

namespace brimlet {

class AgentMonitor;
class FocusController;
class LiveActivityCenter;
class NowPlayingService;

// Keeps the live activities in step with the services that publish them.
namespace LiveActivityFeeds {

// The focus timer's phase, clock text and progress.
void connectFocus(LiveActivityCenter& live, FocusController& focus);

// What plays: its title and state, the cover and its tint.
void connectMedia(LiveActivityCenter& live, NowPlayingService& media);
// The pending permission requests and the earliest working turn's start.
void connectAgents(LiveActivityCenter& live, AgentMonitor& agents);

}  // namespace LiveActivityFeeds

}  // namespace brimlet
