/*
 * Aims one single-shot timer at the next moment a shown list may go out of date: a coming reminder
 * or deadline, or the start of the next day. After it fires, it stays idle until follow() or arm()
 * is called again.
 */
#include "app/tasks/TaskViewClock.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace brimlet {

namespace {

void consider(const TaskItem& task, Date now, Date& earliest) {
    // Only times strictly after now count, so a passed one cannot set the timer again.
    for (const auto& at : {task.remindAt, task.deadline})
        if (at && *at > now && *at < earliest) earliest = *at;
}

Date nextDay(Date now, const Calendar& calendar) {
    Date start = calendar.startOfDay(now);
    return calendar.addingDays(1, start).value_or(now.adding(TaskViewClock::longestWait));
}

}  // namespace

TaskViewClock::TaskViewClock(QWidget& view, std::function<void()> onStale)
    : QObject(&view), view_(view), onStale_(std::move(onStale)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Cleared before the callback, which may arm the clock again.
        scheduled_.reset();
        if (view_.isVisible() && onStale_) onStale_();
    });
}

Date TaskViewClock::nextBoundary(const std::vector<TaskItem>& shown, Date now, const Calendar& calendar) {
    Date earliest = nextDay(now, calendar);
    for (const auto& task : shown) consider(task, now, earliest);
    return earliest;
}

void TaskViewClock::follow(const std::vector<TaskItem>& shown, Date now, const Calendar& calendar) {
    arm(nextBoundary(shown, now, calendar), now);
}

// A boundary 10 s away waits 10.5 s, one already past 0.5 s. Beyond longestWait the timer fires
// early, before the boundary.
void TaskViewClock::arm(Date boundary, Date now) {
    scheduled_ = boundary;
    // A little after the boundary, so the rebuild sees it passed.
    double seconds = std::clamp(boundary.secondsSince(now) + 0.5, 0.5, longestWait);
    timer_.start(static_cast<int>(std::ceil(seconds * 1000)));
}

}  // namespace brimlet
