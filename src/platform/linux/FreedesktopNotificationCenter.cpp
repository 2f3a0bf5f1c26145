#include "platform/linux/FreedesktopNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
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
    // Bodies are our users' texts (task titles, session labels): a daemon that
    // reads markup must show "<b>" as typed, not as bold. Its capabilities are
    // asked first, without waiting on the main thread.
    QDBusMessage capabilities = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
    capabilities.setAutoStartService(false);
    QString summary = QString::fromStdString(title);
    QString text = QString::fromStdString(body);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(capabilities, 2000));
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, call, summary, text, hints]() mutable {
            QDBusMessage reply = watcher->reply();
            bool markup = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                          reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
            call << QStringLiteral("BrimletBrimlet") << 0u << QString() << summary
                 << (markup ? text.toHtmlEscaped() : text) << QStringList() << hints << -1;
            // Delivered at once, without waiting for the daemon's reply.
            QDBusConnection::sessionBus().asyncCall(call);
            watcher->deleteLater();
        });
}

}  // namespace brimlet
