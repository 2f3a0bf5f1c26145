#pragma once

#include <QDBusConnection>
#include <QObject>

#include "platform/WakeMonitor.h"

namespace brimlet {

// Wakes from logind's PrepareForSleep(false) on the system bus. Without a
// system bus it never fires.
class LogindWakeMonitor final : public QObject, public WakeMonitor {
    Q_OBJECT
public:
    explicit LogindWakeMonitor(QDBusConnection bus = QDBusConnection::systemBus());

    bool isListening() const { return listening_; }

private Q_SLOTS:
    void prepareForSleep(bool starting);

private:
    bool listening_ = false;
};

}  // namespace brimlet
