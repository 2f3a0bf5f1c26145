#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "platform/LocationProvider.h"

class QGeoPositionInfoSource;

namespace brimlet {

// Positions from a Qt Positioning source: GeoClue 2 for the application
// (whose agent asks the user), the NMEA plugin over a file in tests.
// GeoClue reports a missing service and a refusal alike, so the service's
// presence on the system bus is checked before each request.
class QtLocationProvider final : public QObject, public LocationProvider {
    Q_OBJECT
public:
    // The GeoClue 2 source under our desktop-file id.
    static std::unique_ptr<QtLocationProvider> geoClue();

    // `requiredBusName`: checked on `bus` before each request; empty for none.
    QtLocationProvider(QString sourceName, QVariantMap parameters, QString requiredBusName = {},
                       QDBusConnection bus = QDBusConnection::systemBus());
    ~QtLocationProvider() override;

    // GeoClue's agent decides on each request (and remembers the user's
    // answer), so a refusal comes back as Failure::denied, never as a status.
    Authorization authorization() const override { return Authorization::authorized; }
    void requestAuthorization() override;
    void requestLocation() override;

private:
    bool serviceReachable();
    QGeoPositionInfoSource* source();
    void fail(Failure failure);

    QString sourceName_;
    QVariantMap parameters_;
    QString requiredBusName_;
    QDBusConnection bus_;
    QGeoPositionInfoSource* source_ = nullptr;
    bool pending_ = false;
};

}  // namespace brimlet
