#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "core/storage/Date.h"
#include "core/tasks/TaskItem.h"
#include "core/text/Calendar.h"

namespace brimlet {

// Tells a shown task view when what it shows goes stale without any task
// changing: at the start of the next day (Today, the Inbox and the counts
// move on) and when a shown reminder or deadline passes (its chip turns).
// The view calls follow() after each rebuild; `onStale` runs while the view
// is visible, on the main thread.
class TaskViewClock : public QObject {
    Q_OBJECT
public:
    // Waits are capped, so a machine that slept past a boundary catches up soon.
    static constexpr double longestWait = 300;

    explicit TaskViewClock(QWidget& view, std::function<void()> onStale);

    // The first boundary after `now` for these shown tasks.
    static Date nextBoundary(const std::vector<TaskItem>& shown, Date now, const Calendar& calendar);
    void follow(const std::vector<TaskItem>& shown, Date now, const Calendar& calendar);
    // When the view will be rebuilt next (tests).
    std::optional<Date> scheduled() const { return scheduled_; }

private:
    void arm(Date boundary, Date now);

    QWidget& view_;
    std::function<void()> onStale_;
    QTimer timer_;
    std::optional<Date> scheduled_;
};

}  // namespace brimlet
