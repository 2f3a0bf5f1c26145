/*
 * Answers a location request through callbacks, with coordinates or a failure. A request checks
 * that the positioning service is on the bus, makes the Qt source on first use and asks it for a
 * single update. pending_ marks the request in flight; the source's signals clear it before
 * answering, so a late or second signal is dropped.
 */
#include "platform/linux/QtLocationProvider.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QGeoPositionInfoSource>
#include <QTimer>

namespace brimlet {

namespace {
constexpr int kRequestTimeoutMs = 30'000;
}

std::unique_ptr<QtLocationProvider> QtLocationProvider::geoClue() {
    QVariantMap parameters{{QStringLiteral("desktopId"), QStringLiteral("app.brimletbrimlet")}};
    return std::make_unique<QtLocationProvider>(QStringLiteral("geoclue2"), parameters,
                                                QStringLiteral("org.freedesktop.GeoClue2"));
}

QtLocationProvider::QtLocationProvider(QString sourceName, QVariantMap parameters, QString requiredBusName,
                                       QDBusConnection bus)
    : sourceName_(std::move(sourceName)),
      parameters_(std::move(parameters)),
      requiredBusName_(std::move(requiredBusName)),
      bus_(std::move(bus)) {}

QtLocationProvider::~QtLocationProvider() = default;

void QtLocationProvider::requestAuthorization() {
    // Posted to the event loop so the handler does not run inside the caller's own call; the timer
    // is dropped if this object goes first.
    QTimer::singleShot(0, this, [this] {
        if (onAuthorizationChanged) onAuthorizationChanged();
    });
}

bool QtLocationProvider::serviceReachable() {
    if (requiredBusName_.isEmpty()) return true;
    if (!bus_.isConnected() || !bus_.interface()) return false;
    if (bus_.interface()->isServiceRegistered(requiredBusName_)) return true;
    // A service that is not running still counts when the bus can start it on demand.
    QDBusReply<QStringList> activatable = bus_.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(requiredBusName_);
}

QGeoPositionInfoSource* QtLocationProvider::source() {
    if (source_) return source_;
    source_ = QGeoPositionInfoSource::createSource(sourceName_, parameters_, this);
    // The failure is not remembered, so the next request tries to create the source again.
    if (!source_) return nullptr;
    source_->setPreferredPositioningMethods(QGeoPositionInfoSource::NonSatellitePositioningMethods);
    connect(source_, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
        if (!pending_) return;
        // Cleared before the callbacks, which may then start a new request at once.
        pending_ = false;
        if (!info.isValid() || !info.coordinate().isValid()) return fail(Failure::unavailable);
        if (onLocation) onLocation(info.coordinate().latitude(), info.coordinate().longitude());
    });
    connect(source_, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
        if (!pending_) return;
        pending_ = false;
        // Only an access error counts as a refusal; a timeout, for one, ends as unavailable.
        fail(error == QGeoPositionInfoSource::AccessError ? Failure::denied : Failure::unavailable);
    });
    return source_;
}

void QtLocationProvider::fail(Failure failure) {
    if (onFailure) onFailure(failure);
}

void QtLocationProvider::requestLocation() {
    if (pending_) return;  // the running request answers for both
    // Failures found before the source is asked are posted as well, so requestLocation() returns
    // before onFailure runs for them.
    auto failLater = [this] { QTimer::singleShot(0, this, [this] { fail(Failure::unavailable); }); };
    if (!serviceReachable()) return failLater();
    QGeoPositionInfoSource* positions = source();
    if (!positions) return failLater();
    // Set before the update is requested, since a signal sent from within that call would
    // otherwise be ignored.
    pending_ = true;
    positions->requestUpdate(kRequestTimeoutMs);
}

}  // namespace brimlet
