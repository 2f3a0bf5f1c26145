/*
 * Chooses what the closed shape shows by returning at the first rule that applies, so the order of
 * the checks is the priority and the winner hides everything below it.
 */
#include "core/panel/LiveActivityRules.h"

#include "core/settings/Preferences.h"

namespace brimlet {

ClosedPresentation LiveActivityRules::presentation(const std::optional<Peek>& peek, const LiveActivityState& state,
                                                   const Preferences& prefs) {
    using P = ClosedPresentation;
    if (peek) return peek->presentation();
    // This is the one live activity with no preference to switch it off.
    if (state.pendingApprovals > 0)
        return {P::Icon{"hand.raised.fill", P::Tint::orange},
                P::Text{std::to_string(state.pendingApprovals), P::Tint::orange}, std::nullopt};
    if (prefs.liveFocus() && state.focusActive) return {P::FocusRing{}, P::FocusTime{}, std::nullopt};
    if (prefs.liveAgents() && state.agentWorkingSince)
        return {P::Spinner{P::Tint::accent}, P::Elapsed{*state.agentWorkingSince, P::Tint::accent}, std::nullopt};
    // Playback with an empty title falls through to the bare shape.
    if (prefs.liveMedia() && state.mediaPlaying && !state.mediaTitle.empty()) {
        P::Side right =
            prefs.showVisualizer() ? P::Side{P::Visualizer{}} : P::Side{P::Icon{"music.note", P::Tint::artwork}};
        return {P::Artwork{}, right, std::nullopt};
    }
    return {};
}

}  // namespace brimlet
