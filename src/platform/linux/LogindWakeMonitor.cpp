#include "platform/linux/LogindWakeMonitor.h"

namespace brimlet {

LogindWakeMonitor::LogindWakeMonitor(QDBusConnection bus) {
    if (!bus.isConnected()) return;
    // Only logind's own signal: Qt matches the sender against the name's owner.
    listening_ = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                             QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                             SLOT(prepareForSleep(bool)));
}

void LogindWakeMonitor::prepareForSleep(bool starting) {
    if (!starting && onWake) onWake();
}

}  // namespace brimlet
