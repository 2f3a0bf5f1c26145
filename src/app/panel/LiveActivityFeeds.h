#pragma once

namespace brimlet {

class FocusController;
class LiveActivityCenter;

// Keeps the live activities in step with the services that publish them.
namespace LiveActivityFeeds {

// The focus timer's phase, clock text and progress.
void connectFocus(LiveActivityCenter& live, FocusController& focus);

}  // namespace LiveActivityFeeds

}  // namespace brimlet
