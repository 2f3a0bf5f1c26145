#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "platform/LocationProvider.h"

namespace brimlet {

// One-shot positions from GeoClue 2 on the system bus, asked for at city
// accuracy: enough for a forecast, and the less precise answer keeps more of
// the user's privacy. Every call is asynchronous. GeoClue's agent asks the
// user on Start and remembers the answer, so a refusal arrives as
// Failure::denied; a missing service, an error or silence until the deadline
// as Failure::unavailable. The client is stopped once a request ends.
class GeoClueLocationProvider final : public QObject, public LocationProvider {
    Q_OBJECT
public:
    // GeoClue's accuracy levels: country 1, city 4, neighbourhood 5, street 6, exact 8.
    static constexpr uint32_t cityAccuracyLevel = 4;
    static constexpr int defaultTimeoutMilliseconds = 30'000;

    explicit GeoClueLocationProvider(QDBusConnection bus = QDBusConnection::systemBus(),
                                     QString desktopId = QStringLiteral("app.brimletbrimlet"),
                                     int timeoutMilliseconds = defaultTimeoutMilliseconds);
    ~GeoClueLocationProvider() override;

    Authorization authorization() const override { return Authorization::authorized; }
    void requestAuthorization() override;
    void requestLocation() override;

private Q_SLOTS:
    void locationUpdated(const QDBusObjectPath& previous, const QDBusObjectPath& current);

private:
    using Answered = std::function<void(const QDBusMessage& reply)>;
    // Sends `call`; a reply goes to `answered`, an error ends the request.
    // Answers to an earlier request than the running one are dropped.
    void call(const QDBusMessage& call, Answered answered);
    QDBusMessage clientCall(const QString& interface, const QString& member) const;
    void setClientProperty(const QString& name, const QVariant& value, Answered answered);
    void clientFound(const QDBusMessage& reply);
    void startClient();
    void readLocation(const QString& path);
    void succeed(double latitude, double longitude);
    void fail(Failure failure, const QString& why);
    // Stops GeoClue's client and forgets the request.
    void end();

    QDBusConnection bus_;
    QString desktopId_;
    QTimer deadline_;
    uint64_t request_ = 0;  // counts requests; answers carry the one they belong to
    bool pending_ = false;
    QString peer_;    // GeoClue's unique name on the bus, which answered GetClient
    QString client_;  // our client object there
    bool listening_ = false;
    bool startSent_ = false;
};

}  // namespace brimlet
