/*
 * Answers one location request at a time by walking GeoClue's D-Bus protocol. Each step starts
 * from the answer to the one before: get a client, set its two properties, listen, start it, then
 * read the location object that its signal names. A single deadline covers the whole walk. Success
 * and failure both pass through the same cleanup before the caller's callback runs, and a request
 * number keeps late answers away from a newer request.
 */
#include "platform/linux/GeoClueLocationProvider.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <cmath>

#include "platform/SystemLog.h"

namespace brimlet {

namespace {
const QString service = QStringLiteral("org.freedesktop.GeoClue2");
const QString managerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString managerInterface = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString clientInterface = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString locationInterface = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString accessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
}  // namespace

GeoClueLocationProvider::GeoClueLocationProvider(QDBusConnection bus, QString desktopId, int timeoutMilliseconds)
    : bus_(std::move(bus)), desktopId_(std::move(desktopId)) {
    deadline_.setSingleShot(true);
    deadline_.setInterval(timeoutMilliseconds);
    connect(&deadline_, &QTimer::timeout, this,
            [this] { fail(Failure::unavailable, QStringLiteral("no position before the deadline")); });
}

// Stops a client that is still running, without calling either callback.
GeoClueLocationProvider::~GeoClueLocationProvider() {
    if (pending_) end();
}

// There is nothing to ask for yet, as the user is asked on Start. The callback comes on the next
// turn, so it never runs inside this call.
void GeoClueLocationProvider::requestAuthorization() {
    QTimer::singleShot(0, this, [this] {
        if (onAuthorizationChanged) onAuthorizationChanged();
    });
}

void GeoClueLocationProvider::requestLocation() {
    if (pending_) return;  // the running request answers for both
    pending_ = true;
    // Advances before any call is sent, since each call notes the current number.
    uint64_t request = ++request_;
    deadline_.start();
    if (!bus_.isConnected()) {
        // Reported on the next turn, so the failure callback never runs inside requestLocation.
        // The number is checked in case that request has ended and another has begun by then.
        QTimer::singleShot(0, this, [this, request] {
            if (pending_ && request == request_) fail(Failure::unavailable, QStringLiteral("no system bus"));
        });
        return;
    }
    // Sent to the well-known name, which also starts GeoClue where the bus
    // activates it; without it the bus answers ServiceUnknown.
    call(QDBusMessage::createMethodCall(service, managerPath, managerInterface, QStringLiteral("GetClient")),
         [this](const QDBusMessage& reply) { clientFound(reply); });
}

// The one path for calls that need an answer, so the steps themselves handle only good replies.
// With the default deadline of 30000 ms each call may take 31000 ms, which lets the deadline fire
// first.
void GeoClueLocationProvider::call(const QDBusMessage& message, Answered answered) {
    uint64_t request = request_;
    // The deadline bounds the request as a whole; each call only needs to outlast it.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, deadline_.interval() + 1000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, request, answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // Say request 1 timed out and request 2 is running: an answer marked 1 finds a
                // request pending, but 1 is not 2, so it is dropped.
                if (!pending_ || request != request_) return;
                QDBusMessage reply = finished->reply();
                if (reply.type() == QDBusMessage::ReplyMessage) return answered(reply);
                // Only the bus's access error counts as the user's refusal; every other error
                // means unavailable.
                fail(reply.errorName() == accessDenied ? Failure::denied : Failure::unavailable,
                     reply.errorName() + QStringLiteral(": ") + reply.errorMessage());
            });
}

QDBusMessage GeoClueLocationProvider::clientCall(const QString& interface, const QString& member) const {
    return QDBusMessage::createMethodCall(peer_, client_, interface, member);
}

void GeoClueLocationProvider::setClientProperty(const QString& name, const QVariant& value, Answered answered) {
    QDBusMessage set = clientCall(propertiesInterface, QStringLiteral("Set"));
    // Properties.Set takes its value as a D-Bus variant, hence the extra wrapping.
    set << clientInterface << name << QVariant::fromValue(QDBusVariant(value));
    call(set, std::move(answered));
}

void GeoClueLocationProvider::clientFound(const QDBusMessage& reply) {
    QString path;
    if (!reply.arguments().isEmpty() && reply.arguments()[0].canConvert<QDBusObjectPath>())
        path = qvariant_cast<QDBusObjectPath>(reply.arguments()[0]).path();
    // "/" is a valid object path that stands for no object here.
    if (path.isEmpty() || path == QStringLiteral("/"))
        return fail(Failure::unavailable, QStringLiteral("GetClient gave no client"));
    // Everything after this goes to the peer that answered, by its unique
    // name: a signal from anyone else is not GeoClue's, and QtDBus matches a
    // unique name without looking its owner up on the bus.
    peer_ = reply.service();
    client_ = path;
    // The agent judges the request by these two, so both are in place before Start.
    setClientProperty(QStringLiteral("DesktopId"), desktopId_, [this](const QDBusMessage&) {
        setClientProperty(QStringLiteral("RequestedAccuracyLevel"), QVariant::fromValue(cityAccuracyLevel),
                          [this](const QDBusMessage&) { startClient(); });
    });
}

void GeoClueLocationProvider::startClient() {
    // Listening begins before Start, so the first update cannot be missed.
    listening_ = bus_.connect(peer_, client_, clientInterface, QStringLiteral("LocationUpdated"), this,
                              SLOT(locationUpdated(QDBusObjectPath, QDBusObjectPath)));
    // Fails before Start is marked as sent, so the cleanup sends no Stop.
    if (!listening_) return fail(Failure::unavailable, QStringLiteral("cannot listen for LocationUpdated"));
    // Set before the answer comes, so that a request ending in between still sends Stop.
    startSent_ = true;
    // A good answer to Start carries no position, so nothing is done with it; the position follows
    // by signal. An error still ends the request through call.
    call(clientCall(clientInterface, QStringLiteral("Start")), [](const QDBusMessage&) {});
}

void GeoClueLocationProvider::locationUpdated(const QDBusObjectPath&, const QDBusObjectPath& current) {
    // A signal may already be queued when the request ends, and "/" means there is no location
    // yet.
    if (!pending_ || current.path().isEmpty() || current.path() == QStringLiteral("/")) return;
    readLocation(current.path());
}

// Two updates in quick succession start two reads. The first good one ends the request, and the
// other's answer is then dropped in call.
void GeoClueLocationProvider::readLocation(const QString& path) {
    QDBusMessage getAll = QDBusMessage::createMethodCall(peer_, path, propertiesInterface, QStringLiteral("GetAll"));
    getAll << locationInterface;
    call(getAll, [this](const QDBusMessage& reply) {
        QVariantMap properties;
        if (!reply.arguments().isEmpty()) properties = qdbus_cast<QVariantMap>(reply.arguments()[0]);
        QVariant latitude = properties.value(QStringLiteral("Latitude"));
        QVariant longitude = properties.value(QStringLiteral("Longitude"));
        bool numbers = latitude.typeId() == QMetaType::Double && longitude.typeId() == QMetaType::Double;
        double lat = latitude.toDouble(), lon = longitude.toDouble();
        if (!numbers || !std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90 || std::fabs(lon) > 180)
            return fail(Failure::unavailable, QStringLiteral("the location holds no coordinate"));
        succeed(lat, lon);
    });
}

// Cleanup comes first, so the callback may call requestLocation again and have it start afresh.
void GeoClueLocationProvider::succeed(double latitude, double longitude) {
    end();
    if (onLocation) onLocation(latitude, longitude);
}

void GeoClueLocationProvider::fail(Failure failure, const QString& why) {
    SystemLog::write("location: " + why.toStdString());
    end();
    if (onFailure) onFailure(failure);
}

// The disconnect and the Stop both need the peer and client names, so these are cleared last. The
// two flags limit the cleanup to the steps that were reached.
void GeoClueLocationProvider::end() {
    deadline_.stop();
    pending_ = false;
    if (listening_)
        bus_.disconnect(peer_, client_, clientInterface, QStringLiteral("LocationUpdated"), this,
                        SLOT(locationUpdated(QDBusObjectPath, QDBusObjectPath)));
    listening_ = false;
    // A Start still on its way is stopped too: GeoClue handles our calls in order.
    if (startSent_) bus_.send(clientCall(clientInterface, QStringLiteral("Stop")));
    startSent_ = false;
    peer_.clear();
    client_.clear();
}

}  // namespace brimlet
