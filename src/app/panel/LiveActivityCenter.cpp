/*
 * Holds the current peek, the live state and the visuals, and emits changed() when what the closed
 * shapes draw may differ. presentation() works the result out from these on each call, so nothing
 * derived is stored. A peek leaves by its timer, by dismissPeek() or by its button, and its action
 * is dropped with it.
 */
#include "app/panel/LiveActivityCenter.h"

#include <algorithm>
#include <cmath>

#include "core/settings/Preferences.h"

namespace brimlet {

LiveActivityCenter::LiveActivityCenter(Preferences& prefs, QObject* parent) : QObject(parent), prefs_(prefs) {
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, [this] {
        if (!peek_) return;
        peek_.reset();
        peekAction_ = {};
        Q_EMIT changed();
    });
    // The gates and colours are read when drawing; their changes redraw on a
    // later turn, when the new value is stored.
    auto later = [this](const auto&) { QTimer::singleShot(0, this, [this] { Q_EMIT changed(); }); };
    subscriptions_.push_back(prefs_.liveFocusChanged().subscribe(later));
    subscriptions_.push_back(prefs_.liveAgentsChanged().subscribe(later));
    subscriptions_.push_back(prefs_.liveMediaChanged().subscribe(later));
    subscriptions_.push_back(prefs_.showVisualizerChanged().subscribe(later));
    subscriptions_.push_back(prefs_.accentChanged().subscribe(later));
    subscriptions_.push_back(prefs_.tintWithArtworkChanged().subscribe(later));
    subscriptions_.push_back(prefs_.showIdleSimulatedBrimletChanged().subscribe(later));
}

// The rules get the peek, the state and the preferences together, so the choice between them is
// made in one place.
ClosedPresentation LiveActivityCenter::presentation() const {
    return LiveActivityRules::presentation(peek_, state_, prefs_);
}

void LiveActivityCenter::show(const Peek& peek, double duration, std::function<void()> onAction) {
    if (isAnyBrimletOpen_) return;
    peek_ = peek;
    peekAction_ = std::move(onAction);
    // Restarting cancels the previous peek's hide, so the newest gets its full time.
    double seconds = std::isfinite(duration) ? std::clamp(duration, 0.0, 3600.0) : 0.0;
    // 2.5 seconds become 2500 ms. The cap of an hour keeps the product well inside an int, and a
    // duration that isn't finite counts as 0, which hides the peek on a coming turn of the event
    // loop.
    hideTimer_.start(static_cast<int>(std::lround(seconds * 1000)));
    Q_EMIT changed();
}

void LiveActivityCenter::dismissPeek() {
    hideTimer_.stop();
    peekAction_ = {};
    if (!peek_) return;
    peek_.reset();
    Q_EMIT changed();
}

bool LiveActivityCenter::triggerPeekAction() {
    if (!peek_ || !peek_->presentation().action || !peekAction_) return false;
    // Taken out first because dismissPeek() clears peekAction_. Running it last lets the action
    // raise a new peek without having it dismissed here.
    std::function<void()> action = std::move(peekAction_);
    dismissPeek();
    action();
    return true;
}

void LiveActivityCenter::setState(const LiveActivityState& state) {
    // Feeds send the state on every tick; equal values stop here and cause no redraw.
    if (state == state_) return;
    state_ = state;
    Q_EMIT changed();
}

}  // namespace brimlet

namespace brimlet {

void LiveActivityCenter::setVisuals(const LiveVisuals& visuals) {
    // The artwork is compared by cache key, which avoids comparing pixels. An equal picture loaded
    // anew has another key and so redraws.
    bool same = visuals.artwork.cacheKey() == visuals_.artwork.cacheKey() &&
                visuals.artworkColor == visuals_.artworkColor && visuals.focusClockText == visuals_.focusClockText &&
                visuals.focusProgress == visuals_.focusProgress;
    visuals_ = visuals;
    if (!same) Q_EMIT changed();
}

}  // namespace brimlet
