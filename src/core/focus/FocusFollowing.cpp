#include "core/focus/FocusFollowing.h"

namespace brimlet::FocusFollowing {

std::vector<Step> steps(const Situation& s) {
    std::vector<Step> out;
    if (s.active && s.running) {
        if (s.ambientWithTimer && s.ambient != FocusSound::off && !s.soundPlaying) out.push_back(Step::playAmbient);
        if (s.keepAwakeWithTimer && !s.keepAwakeActive) out.push_back(Step::startKeepAwake);
        return out;
    }
    // Paused or idle: only what the timer started stops; keep-awake stays on
    // through a pause.
    if (s.soundStartedByFocus) out.push_back(Step::stopSound);
    if (!s.active && s.keepAwakeStartedByFocus) out.push_back(Step::stopKeepAwake);
    return out;
}

}  // namespace brimlet::FocusFollowing
