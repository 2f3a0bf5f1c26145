/*
 * Derives phases from the time between scrolls, with the last scroll's time as its only changing
 * state.
 */
#include "core/panel/ScrollGesture.h"

namespace brimlet {

ScrollGesture::Step ScrollGesture::feed(double time) {
    Step step;
    if (last_) {
        // A pause of exactly quietGap_ still continues the gesture.
        if (time - *last_ <= quietGap_)
            step.phase = SwipeDetector::Phase::changed;
        else
            step.endsPrevious = true;
    }
    last_ = time;
    return step;
}

std::optional<double> ScrollGesture::endsAt() const {
    if (!last_) return std::nullopt;
    return *last_ + quietGap_;
}

bool ScrollGesture::end() {
    bool active = last_.has_value();
    // Forgetting the time makes the next scroll begin a gesture without reporting this end again.
    last_.reset();
    return active;
}

}  // namespace brimlet
