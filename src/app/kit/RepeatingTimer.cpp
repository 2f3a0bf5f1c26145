/*
 * Wraps a QTimer that is made anew by start() and handed to deferred deletion by stop(), so an
 * action may stop or restart the timer that is calling it.
 */
#include "app/kit/RepeatingTimer.h"

#include <cmath>

namespace brimlet {

RepeatingTimer::~RepeatingTimer() = default;

void RepeatingTimer::start(double interval, double tolerance, bool fireNow, std::function<void()> action) {
    stop();
    timer_ = std::make_unique<QTimer>();
    // Seconds become whole milliseconds from 1 up to the largest int; 0.0004 rounds to 0 and is
    // raised to 1.
    int milliseconds = static_cast<int>(std::clamp(std::round(interval * 1000.0), 1.0, 2147483647.0));
    timer_->setInterval(milliseconds);
    timer_->setTimerType(tolerance >= interval * 0.05 ? Qt::CoarseTimer : Qt::PreciseTimer);
    // The local share keeps the action alive through the immediate call below, even if it stops or
    // restarts this timer.
    auto shared = std::make_shared<std::function<void()>>(std::move(action));
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [shared] {
        if (*shared) (*shared)();
    });
    timer_->start();
    if (fireNow && *shared) (*shared)();
}

void RepeatingTimer::stop() {
    if (!timer_) return;
    timer_->stop();
    // The action may be the one stopping this timer: delete it after the call.
    timer_.release()->deleteLater();
}

int RepeatingTimer::intervalMilliseconds() const {
    return timer_ ? timer_->interval() : 0;
}

}  // namespace brimlet
