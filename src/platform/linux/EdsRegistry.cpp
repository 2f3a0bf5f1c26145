#include "platform/linux/EdsRegistry.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace brimlet::EdsRegistry {

bool isRunning() {
    // Blocking calls of the session connection are allowed from any thread:
    // the calendar's worker asks from its own.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << QString::fromLatin1(name);
    QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

}  // namespace brimlet::EdsRegistry
