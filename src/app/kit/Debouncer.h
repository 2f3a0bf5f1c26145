#pragma once

#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace brimlet {

// Runs only the latest of a burst of requests, one delay after the last, on
// a later main-thread turn (also with a delay of 0). Releasing the debouncer
// does not cancel a pending action; a context object, when given, does when
// it is destroyed.
class Debouncer {
public:
    explicit Debouncer(QObject* context = nullptr) : context_(context) {}
    ~Debouncer();

    void schedule(double seconds, std::function<void()> action);
    void cancel();
    bool isPending() const { return !task_.isNull(); }

    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

private:
    QPointer<QObject> context_;
    QPointer<QTimer> task_;
};

}  // namespace brimlet
