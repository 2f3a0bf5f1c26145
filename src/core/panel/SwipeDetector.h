#pragma once

#include <optional>

#include "core/storage/Date.h"

namespace brimlet {

// Recognises one horizontal track-skipping swipe per gesture: a gesture fires
// at most once, momentum never fires, and two fires are a cooldown apart.
class SwipeDetector {
public:
    enum class Direction { left, right };
    enum class Phase { began, changed, ended, momentum, other };

    SwipeDetector(double threshold, double cooldown) : threshold_(threshold), cooldown_(cooldown) {}

    std::optional<Direction> feed(double deltaX, double deltaY, Phase phase, Date at);

    double accumulatedX() const { return accumulatedX_; }
    double accumulatedY() const { return accumulatedY_; }

private:
    std::optional<Direction> fireTest(Date at);

    double threshold_;
    double cooldown_;
    double accumulatedX_ = 0;
    double accumulatedY_ = 0;
    bool firedThisGesture_ = false;
    Date lastFire_ = Date::distantPast();
};

}  // namespace brimlet
