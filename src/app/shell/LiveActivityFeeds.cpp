/*
 * Copies what the focus, media and agent services publish into the one state and set of visuals
 * that LiveActivityCenter holds. Each connector reads the current value, changes its own fields
 * and sets the whole back, so the feeds do not wipe out each other's fields. Each also runs its
 * update once on connecting, since the signals tell only of later changes.
 */
#include "app/shell/LiveActivityFeeds.h"

#include "app/agents/AgentMonitor.h"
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
        visuals.focusClockText = state.focusActive ? QString::fromStdString(focus.clockText()) : QString();
        // Without an active session the clock text and progress are cleared, so no value of the
        // last session lingers.
        visuals.focusProgress = state.focusActive ? focus.progress() : 0;
        live.setVisuals(visuals);
    };
    // The center is the context object, so the connection ends when either side is destroyed and
    // the captured references are not used after that.
    QObject::connect(&focus, &FocusController::engineChanged, &live, update);
    QObject::connect(&focus, &FocusController::nowChanged, &live, update);
    update();
}

void connectMedia(LiveActivityCenter& live, NowPlayingService& media) {
    auto update = [&live, &media] {
        LiveActivityState state = live.state();
        state.mediaPlaying = media.isPlaying();
        state.mediaTitle = media.title();
        live.setState(state);
    };
    // Kept apart from the title and state, so a plain change signal does not scale the cover
    // again.
    auto updateArtwork = [&live, &media] {
        LiveVisuals visuals = live.visuals();
        // The closed shape draws the cover at a few dozen pixels: scaling a
        // large cover down on every frame would cost more than the rest.
        const QImage& cover = media.artwork();
        // Expanding makes the shorter side 96 and lets the longer one run over: a 640 by 480 cover
        // becomes 128 by 96. One that fits within 96 by 96 is passed on as it is.
        visuals.artwork = cover.width() > 96 || cover.height() > 96
                              ? cover.scaled(96, 96, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                              : cover;
        visuals.artworkColor = media.artwork().isNull() ? std::nullopt : std::optional<QColor>(media.artworkColor());
        live.setVisuals(visuals);
    };
    QObject::connect(&media, &NowPlayingService::changed, &live, update);
    QObject::connect(&media, &NowPlayingService::artworkChanged, &live, updateArtwork);
    update();
    updateArtwork();
}

void connectAgents(LiveActivityCenter& live, AgentMonitor& agents) {
    auto update = [&live, &agents] {
        LiveActivityState state = live.state();
        state.pendingApprovals = static_cast<int>(agents.tracker().approvals.size());
        state.agentWorkingSince = agents.tracker().workingSince();
        live.setState(state);
    };
    QObject::connect(&agents, &AgentMonitor::trackerChanged, &live, update);
    update();
}

}  // namespace brimlet::LiveActivityFeeds
