#pragma once

#include <QTimer>
#include <functional>
#include <memory>

namespace brimlet {

// A periodic action on the main thread. The tolerance chooses the timer's
// precision: Qt's coarse timers may fire up to 5 % of the interval late.
class RepeatingTimer {
public:
    RepeatingTimer() = default;
    ~RepeatingTimer();

    // Replaces a running timer; with `fireNow` the action also runs at once.
    void start(double interval, double tolerance, bool fireNow, std::function<void()> action);
    void stop();
    bool isRunning() const { return timer_ != nullptr; }
    int intervalMilliseconds() const;

    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

private:
    std::unique_ptr<QTimer> timer_;
};

}  // namespace brimlet
