/*
 * Sums a gesture's deltas and reports a direction at most once until the gesture ends or a new one
 * begins. feed() keeps the totals by phase, and fireTest() decides whether they amount to a swipe.
 */
#include "core/panel/SwipeDetector.h"

#include <cmath>

namespace brimlet {

std::optional<SwipeDetector::Direction> SwipeDetector::feed(double deltaX, double deltaY, Phase phase, Date at) {
    switch (phase) {
        case Phase::began:
            firedThisGesture_ = false;
            accumulatedX_ = deltaX;
            accumulatedY_ = deltaY;
            return fireTest(at);
        case Phase::changed:
            accumulatedX_ += deltaX;
            accumulatedY_ += deltaY;
            if (firedThisGesture_) return std::nullopt;
            return fireTest(at);
        case Phase::ended:
            accumulatedX_ = accumulatedY_ = 0;
            firedThisGesture_ = false;
            return std::nullopt;
        case Phase::momentum:
        // Neither phase touches the totals or the fired mark.
        case Phase::other:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<SwipeDetector::Direction> SwipeDetector::fireTest(Date at) {
    double x = std::fabs(accumulatedX_);
    // A failed test leaves the gesture able to fire later. With a threshold of 45, totals of 60
    // across and 45 down fail because 1.5 × 45 = 67.5, while 70 across passes. The cooldown runs
    // on across gestures.
    if (at.secondsSince(lastFire_) < cooldown_ || x < threshold_ || !(x > 1.5 * std::fabs(accumulatedY_)))
        return std::nullopt;
    firedThisGesture_ = true;
    lastFire_ = at;
    return accumulatedX_ >= 0 ? Direction::right : Direction::left;
}

}  // namespace brimlet
