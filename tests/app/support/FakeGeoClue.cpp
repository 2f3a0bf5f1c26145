/*
 * Plays GeoClue by matching raw D-Bus calls on one virtual object that covers the whole path tree.
 * A client calls GetClient, sets its properties, calls Start, and on LocationUpdated reads the
 * announced location with GetAll. handleMessage passes property calls to handleProperties;
 * returning false from either leaves the call to QtDBus as unhandled. The desktop id, accuracy
 * level and location count live as long as the object, so they carry over from one Start to the
 * next.
 */
#include "support/FakeGeoClue.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace brimlet::test {

namespace {
const QString root = QStringLiteral("/org/freedesktop/GeoClue2");
const QString managerPath = root + QStringLiteral("/Manager");
const QString clientPath = root + QStringLiteral("/Client/1");
const QString locationPrefix = root + QStringLiteral("/Location/");
const QString clientInterface = QStringLiteral("org.freedesktop.GeoClue2.Client");

// Qt shares connections by name within a process, so each instance needs a new one
// ("fake-geoclue-1", then "fake-geoclue-2") to avoid picking up another's connection.
QString nextConnectionName() {
    static int count = 0;
    return QStringLiteral("fake-geoclue-%1").arg(++count);
}
}  // namespace

FakeGeoClue::FakeGeoClue(std::optional<QString> busAddress)
    : connectionName_(nextConnectionName()),
      bus_(busAddress ? QDBusConnection::connectToBus(*busAddress, connectionName_)
                      : QDBusConnection::connectToBus(QDBusConnection::SystemBus, connectionName_)) {
    // SubPath routes calls for every path below the root here, such as /Manager and /Client/1. The
    // object is registered before the name, so whoever sees the name appear already finds it
    // answering.
    registered_ = bus_.registerVirtualObject(root, this, QDBusConnection::SubPath) &&
                  bus_.registerService(QStringLiteral("org.freedesktop.GeoClue2"));
}

FakeGeoClue::~FakeGeoClue() {
    bus_.unregisterService(QStringLiteral("org.freedesktop.GeoClue2"));
    bus_.unregisterObject(root, QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(connectionName_);
}

// No interfaces are described; calls still work because handleMessage matches them by name.
QString FakeGeoClue::introspect(const QString&) const {
    return {};
}

bool FakeGeoClue::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const QString member = message.member();
    if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties"))
        return handleProperties(message, connection);
    // Every caller gets the same client path, so all of them share one set of client properties.
    if (message.path() == managerPath && member == QStringLiteral("GetClient")) {
        ++getClientCalls;
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(clientPath))));
        return true;
    }
    if (message.path() != clientPath || message.interface() != clientInterface) return false;
    if (member == QStringLiteral("Start")) {
        // Recorded before the answer is chosen, so a refused Start is listed too. A refusal leaves
        // `active` as it was.
        starts.push_back({desktopId_, accuracyLevel_});
        if (answer == Answer::refuse) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                                     QStringLiteral("disallowed by the agent")));
            return true;
        }
        active = true;
        // Sent ahead of the signal, so the caller has its reply before the location arrives. With
        // Answer::silent this reply is all it gets.
        connection.send(message.createReply());
        if (answer == Answer::locate) {
            // The old path is built before the counter moves: the first Start announces "/" to
            // Location/1, the second Location/1 to Location/2. Stop does not reset the count.
            QString previous = locations_ ? locationPrefix + QString::number(locations_) : QStringLiteral("/");
            QString current = locationPrefix + QString::number(++locations_);
            QDBusMessage updated = QDBusMessage::createSignal(clientPath, clientInterface, QStringLiteral("LocationUpdated"));
            updated << QVariant::fromValue(QDBusObjectPath(previous)) << QVariant::fromValue(QDBusObjectPath(current));
            connection.send(updated);
        }
        return true;
    }
    if (member == QStringLiteral("Stop")) {
        ++stops;
        active = false;
        connection.send(message.createReply());
        return true;
    }
    return false;
}

bool FakeGeoClue::handleProperties(const QDBusMessage& message, const QDBusConnection& connection) {
    const QVariantList args = message.arguments();
    const QString member = message.member();
    // Set carries the interface, the property name and the value. The value arrives wrapped in a
    // D-Bus variant and must be unwrapped before its type can be checked.
    if (message.path() == clientPath && member == QStringLiteral("Set") && args.size() == 3) {
        QVariant value = qvariant_cast<QDBusVariant>(args[2]).variant();
        if (args[1].toString() == QStringLiteral("DesktopId")) {
            desktopId_ = value.toString();
        } else if (args[1].toString() == QStringLiteral("RequestedAccuracyLevel")) {
            // The type must match exactly: a signed integer is refused even when its value would
            // fit, and the stored level stays unchanged.
            if (value.typeId() != QMetaType::UInt) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                         QStringLiteral("expected an unsigned 32-bit level")));
                return true;
            }
            accuracyLevel_ = value.toUInt();
        }
        // Other property names also get a success reply, but nothing is stored for them.
        connection.send(message.createReply());
        return true;
    }
    // Any path under the prefix answers with the current fields, so changing latitude or longitude
    // also changes what an earlier location path reports.
    if (message.path().startsWith(locationPrefix) && member == QStringLiteral("GetAll")) {
        QVariantMap properties{
            {QStringLiteral("Latitude"), latitude},
            {QStringLiteral("Longitude"), longitude},
            {QStringLiteral("Accuracy"), accuracyMeters},
            {QStringLiteral("Description"), QStringLiteral("GeoIP")},
        };
        connection.send(message.createReply(QVariant(properties)));
        return true;
    }
    return false;
}

}  // namespace brimlet::test
