/*
 * Copies what the focus timer and now playing report into the live activity centre. Each update
 * takes the centre's current state or visuals, changes its own fields and writes the whole back,
 * so the feeds don't erase each other's values. The centre drops equal values, so frequent signals
 * are cheap.
 */
#include "app/panel/LiveActivityFeeds.h"

#include "app/focus/FocusController.h"
#include "app/panel/LiveActivityCenter.h"
#include "app/panel/NowPlayingService.h"

namespace brimlet::LiveActivityFeeds {

void connectFocus(LiveActivityCenter& live, FocusController& focus) {
    auto update = [&live, &focus] {
        LiveActivityState state = live.state();
        state.focusActive = focus.engine().isActive();
        state.focusPaused = focus.engine().phase == FocusTimerPhase::paused;
        live.setState(state);
        LiveVisuals visuals = live.visuals();
        // An inactive timer gives empty text and zero progress, so its further ticks change
        // nothing.
        visuals.focusClockText = state.focusActive ? QString::fromStdString(focus.clockText()) : QString();
        visuals.focusProgress = state.focusActive ? focus.progress() : 0;
        live.setVisuals(visuals);
    };
    QObject::connect(&focus, &FocusController::engineChanged, &live, update);
    QObject::connect(&focus, &FocusController::nowChanged, &live, update);
    // Signals report later changes; this first call picks up a session already under way.
    update();
}

void connectMedia(LiveActivityCenter& live, NowPlayingService& media) {
    auto update = [&live, &media] {
        LiveActivityState state = live.state();
        state.mediaPlaying = media.isPlaying();
        state.mediaTitle = media.title();
        live.setState(state);
    };
    auto updateArtwork = [&live, &media] {
        LiveVisuals visuals = live.visuals();
        visuals.artwork = media.artwork();
        // Without artwork there is no colour either, so an earlier track's colour doesn't linger.
        visuals.artworkColor = media.artwork().isNull() ? std::nullopt : std::optional<QColor>(media.artworkColor());
        live.setVisuals(visuals);
    };
    QObject::connect(&media, &NowPlayingService::changed, &live, update);
    QObject::connect(&media, &NowPlayingService::artworkChanged, &live, updateArtwork);
    update();
    updateArtwork();
}

}  // namespace brimlet::LiveActivityFeeds
