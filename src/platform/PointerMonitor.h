#pragma once

#include <cstdint>
#include <functional>

#include "core/panel/Rect2D.h"
#include "core/panel/SwipeDetector.h"

namespace brimlet {

// The pointer for the whole desktop, whichever application is under it:
// moves, left and right presses, left releases and drags, scrolls, and the
// drag selection's changes (a file, link or text being dragged somewhere).
// Positions are global, in the window system's logical coordinates.
class PointerMonitor {
public:
    enum class EventType { leftMouseDown, leftMouseUp, rightMouseDown, mouseMoved, leftMouseDragged };
    struct Event {
        EventType type = EventType::mouseMoved;
        Point2D position;
    };
    // A scroll in finger direction whatever the user's scrolling setting
    // (positive y: the fingers or the wheel move down, positive x: right),
    // in points. Phases as a trackpad has them: began, changed, then ended
    // once the gesture is over.
    struct Scroll {
        double dx = 0, dy = 0;
        SwipeDetector::Phase phase = SwipeDetector::Phase::changed;
        // From a touchpad; a wheel's notches are not.
        bool precise = false;
        Point2D position;
    };

    virtual ~PointerMonitor() = default;

    // Where the pointer is now.
    virtual Point2D position() const = 0;
    // Bumped whenever a drag takes the drag selection: a content drag began.
    virtual int64_t dragChangeCount() const = 0;
    // Whether the current drag offers files, links or text.
    virtual bool hasDroppableContent() const = 0;

    // Delivered on the main thread, in order.
    std::function<void(const Event&)> onEvent;
    std::function<void(const Scroll&)> onScroll;
};

}  // namespace brimlet
