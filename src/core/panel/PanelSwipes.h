#pragma once

#include "core/panel/Rect2D.h"
#include "core/panel/SwipeDetector.h"
#include "core/storage/Date.h"

namespace brimlet {

// The two-finger swipes of one panel: down over the closed shape opens it,
// up on the open header closes it, sideways on the header switches tabs and
// sideways over the closed shape skips tracks. It decides; the panel acts.
class PanelSwipes {
public:
    enum class Action { none, open, close, nextTab, previousTab, nextTrack, previousTrack };

    // One scroll, its deltas in finger direction (positive y: the fingers
    // move down, positive x: right), at the pointer's position.
    struct Scroll {
        double dx = 0, dy = 0;
        SwipeDetector::Phase phase = SwipeDetector::Phase::changed;
        // Trackpad deltas; a wheel's steps never swipe.
        bool precise = true;
        Point2D position;
        Date at;
    };

    // What the panel is when the scroll arrives.
    struct Panel {
        bool swipeGestures = true;
        bool open = false;
        bool hiddenForFullScreen = false;
        Rect2D header;     // of the open panel
        Rect2D swipeZone;  // around the closed shape
        // Track swipes are on and something is loaded (a non-empty title).
        bool skipsTracks = false;
    };

    Action feed(const Scroll& scroll, const Panel& panel);

private:
    double scrollX_ = 0;
    double scrollY_ = 0;
    Date lastTabSwipe_ = Date::distantPast();
    SwipeDetector trackSwipe_{45, 0.5};
};

}  // namespace brimlet
