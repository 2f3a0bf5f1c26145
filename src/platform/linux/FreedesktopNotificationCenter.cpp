#include "platform/linux/FreedesktopNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace brimlet {

bool FreedesktopNotificationCenter::isAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(QString::fromLatin1(serviceName)).value();
}

void FreedesktopNotificationCenter::post(const std::string& title, const std::string& body, bool sound) {
    if (!isAvailable()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call.setAutoStartService(false);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("app.brimletbrimlet"));
    if (sound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    call << QStringLiteral("BrimletBrimlet") << 0u << QString() << QString::fromStdString(title)
         << QString::fromStdString(body) << QStringList() << hints << -1;
    // Delivered at once, without waiting for the daemon's reply.
    QDBusConnection::sessionBus().asyncCall(call);
}

}  // namespace brimlet
