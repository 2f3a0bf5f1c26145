#include "platform/linux/FreedesktopNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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
    QString text = QString::fromStdString(body);
    QString summary = QString::fromStdString(title);
    // Bodies come from outside (agents' output): a daemon that reads markup
    // must show them as the text they are. Its capabilities are asked without
    // blocking; the replies come in order, so the notifications do too.
    QDBusMessage capabilities = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
    capabilities.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(capabilities, 2000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [call, summary, text, hints](QDBusPendingCallWatcher* finished) mutable {
                         finished->deleteLater();
                         QDBusPendingReply<QStringList> reply = *finished;
                         bool markup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
                         call << QStringLiteral("BrimletBrimlet") << 0u << QString() << summary
                              << (markup ? text.toHtmlEscaped() : text) << QStringList() << hints << -1;
                         QDBusConnection::sessionBus().asyncCall(call);
                     });
}

}  // namespace brimlet
