#pragma once

#include <optional>
#include <string>

#include "core/panel/ClosedPresentation.h"
#include "core/panel/Peek.h"
#include "core/storage/Date.h"

namespace brimlet {

class Preferences;

// The live state the closed shape is chosen from, as the services publish it.
struct LiveActivityState {
    int pendingApprovals = 0;
    bool focusActive = false;  // the focus timer runs or is paused
    bool focusPaused = false;
    std::optional<Date> agentWorkingSince;  // earliest turn start of the working sessions
    bool mediaPlaying = false;
    std::string mediaTitle;

    friend bool operator==(const LiveActivityState&, const LiveActivityState&) = default;
};

namespace LiveActivityRules {
// The first that applies: the peek, pending approvals, focus, a working
// agent, what is playing, else nothing. Only a peek carries a caption.
ClosedPresentation presentation(const std::optional<Peek>& peek, const LiveActivityState& state,
                                const Preferences& prefs);
}  // namespace LiveActivityRules

}  // namespace brimlet
