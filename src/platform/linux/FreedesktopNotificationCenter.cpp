#include "platform/linux/FreedesktopNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

namespace brimlet {

bool FreedesktopNotificationCenter::isAvailable() {
    QDBusConnection& bus = bus_;
    if (!bus.isConnected() || !bus.interface()) return false;
    const QString name = QString::fromLatin1(serviceName);
    if (bus.interface()->isServiceRegistered(name).value()) return true;
    // Most daemons install a service file and start on the first Notify.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    QDBusReply<QStringList> activatable = bus.call(call, QDBus::Block, 2000);
    return activatable.isValid() && activatable.value().contains(name);
}

void FreedesktopNotificationCenter::post(const std::string& title, const std::string& body, bool sound) {
    if (!isAvailable()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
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
    // blocking; the replies come in order, so the notifications do too. The
    // first call may start the daemon: it gets the time a slow start needs.
    QDBusMessage capabilities = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(capabilities, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [bus = bus_, call, summary, text, hints](QDBusPendingCallWatcher* finished) mutable {
                         finished->deleteLater();
                         QDBusPendingReply<QStringList> reply = *finished;
                         bool markup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
                         call << QStringLiteral("BrimletBrimlet") << 0u << QString() << summary
                              << (markup ? text.toHtmlEscaped() : text) << QStringList() << hints << -1;
                         bus.asyncCall(call);
                     });
}

}  // namespace brimlet
