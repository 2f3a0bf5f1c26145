/*
 * Each request drops the pending timer and starts a fresh single-shot one, which disposes of
 * itself after firing.
 */
#include "app/kit/Debouncer.h"

#include <QCoreApplication>
#include <cmath>

namespace brimlet {

Debouncer::~Debouncer() = default;

void Debouncer::schedule(double seconds, std::function<void()> action) {
    cancel();
    bool hadContext = !context_.isNull();
    // Parented to a living context, the timer dies with it and the action does not run.
    auto* timer = new QTimer(hadContext ? context_.data() : QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // Rounded up: 0.0105 s gives 11 ms. Negative and NaN delays become 0.
    int milliseconds = seconds > 0 ? static_cast<int>(std::min(std::ceil(seconds * 1000.0), 2147483647.0)) : 0;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
        timer->deleteLater();
        if (action) action();
    });
    timer->start(milliseconds);
    task_ = timer;
}

void Debouncer::cancel() {
    if (task_) {
        task_->stop();
        task_->deleteLater();
    }
    task_.clear();
}

}  // namespace brimlet
