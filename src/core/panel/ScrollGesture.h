#pragma once

#include <optional>

#include "core/panel/SwipeDetector.h"

namespace brimlet {

// Phases for scrolls that arrive without them (X11): a gesture begins with
// the first scroll after a quiet gap and ends once the gap has passed with
// no scroll. Times are the events' own, in seconds, so a busy reader that
// takes a burst late neither splits one gesture nor joins two.
class ScrollGesture {
public:
    explicit ScrollGesture(double quietGap) : quietGap_(quietGap) {}

    struct Step {
        // The gap before this scroll closed the gesture before it, whose end
        // was not told yet: it comes first.
        bool endsPrevious = false;
        SwipeDetector::Phase phase = SwipeDetector::Phase::began;  // began or changed
    };
    Step feed(double time);
    // When the gesture ends if no scroll comes before; none between gestures.
    std::optional<double> endsAt() const;
    // Ends the gesture: true when one was under way, so its end is due.
    bool end();

private:
    double quietGap_;
    std::optional<double> last_;
};

}  // namespace brimlet
