/*
 * Plays the power daemon on the system bus by serving whole property maps from fields the test may
 * change at any time. handleMessage builds each answer from the current values, so an edit shows
 * up in the next read, while clients that wait for a signal learn of it only after announce.
 */
#include "support/FakeUPower.h"

#include <QDBusMessage>

namespace brimlet::test {

namespace {
const QString managerPath = QStringLiteral("/org/freedesktop/UPower");
const QString devicePath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
}  // namespace

FakeUPower::FakeUPower()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("fake-upower"))) {
    // SubPath lets this one object also answer for the display device, whose path lies below the
    // manager's.
    registered_ = bus_.registerVirtualObject(managerPath, this, QDBusConnection::SubPath) &&
                  bus_.registerService(QStringLiteral("org.freedesktop.UPower"));
}

FakeUPower::~FakeUPower() {
    bus_.unregisterService(QStringLiteral("org.freedesktop.UPower"));
    bus_.unregisterObject(managerPath, QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-upower"));
}

void FakeUPower::announce() {
    QDBusMessage signal = QDBusMessage::createSignal(devicePath, properties, QStringLiteral("PropertiesChanged"));
    // Carries the full device map as the changed values, with an empty list of invalidated names.
    signal << QStringLiteral("org.freedesktop.UPower.Device") << device << QStringList();
    bus_.send(signal);
}

QString FakeUPower::introspect(const QString&) const {
    return {};
}

bool FakeUPower::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.interface() != properties || message.member() != QStringLiteral("GetAll")) return false;
    // Counts GetAll on either path, and also on an unknown path that is then left unhandled.
    ++reads;
    QVariantMap answer;
    if (message.path() == managerPath)
        answer = {{QStringLiteral("OnBattery"), onBattery}, {QStringLiteral("DaemonVersion"), QStringLiteral("1.90")}};
    else if (message.path() == devicePath)
        answer = device;
    else
        return false;
    connection.send(message.createReply(QVariant::fromValue(answer)));
    return true;
}

}  // namespace brimlet::test
