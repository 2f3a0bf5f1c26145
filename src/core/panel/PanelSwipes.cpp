/*
 * Adds up scroll deltas over several calls and answers with an action once a total passes its
 * limit. The open and the closed panel share the same totals, which a began or ended event resets,
 * while track swipes keep their own in trackSwipe_.
 */
#include "core/panel/PanelSwipes.h"

#include <cmath>

namespace brimlet {

PanelSwipes::Action PanelSwipes::feed(const Scroll& s, const Panel& panel) {
    using Phase = SwipeDetector::Phase;
    if (!panel.swipeGestures || !s.precise) return Action::none;
    if (s.phase == Phase::began) scrollX_ = scrollY_ = 0;

    Action action = Action::none;
    if (panel.open) {
        // Outside the header the totals are kept: a gesture may come back.
        if (!panel.header.contains(s.position)) return Action::none;
        scrollY_ += s.dy;
        scrollX_ += s.dx;
        if (scrollY_ < -24) {
            scrollY_ = 0;
            action = Action::close;
        } else if (std::fabs(scrollX_) > 55 && s.at.secondsSince(lastTabSwipe_) > 0.35) {
            // Fingers moving left bring the next tab in.
            action = scrollX_ < 0 ? Action::nextTab : Action::previousTab;
            // The fresh time and the zeroed total let one long swipe step through several tabs,
            // with more than 0.35 seconds between steps.
            lastTabSwipe_ = s.at;
            scrollX_ = 0;
        }
    } else {
        if (panel.hiddenForFullScreen || !panel.swipeZone.contains(s.position)) return Action::none;
        if (panel.skipsTracks) {
            // Asked before the vertical total is tested, so a track swipe wins over opening, and
            // the downward drift gathered so far is dropped.
            if (auto direction = trackSwipe_.feed(s.dx, s.dy, s.phase, s.at)) {
                scrollY_ = 0;
                return *direction == SwipeDetector::Direction::right ? Action::previousTrack : Action::nextTrack;
            }
        }
        scrollY_ += s.dy;
        if (scrollY_ > 18) {
            scrollY_ = 0;
            action = Action::open;
        }
    }
    if (s.phase == Phase::ended) scrollX_ = scrollY_ = 0;
    return action;
}

}  // namespace brimlet
