#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>
#include <optional>

#include "platform/linux/LogindWakeMonitor.h"
#include "platform/linux/QtLocationProvider.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

TEST(WeatherPlatform, AWakeIsReportedOnlyFromLogindWhenSleepEnds) {
    PrivateSessionBus systemBus(false);  // a private bus standing in for the system bus
    ASSERT_TRUE(systemBus.running());
    QString address = QString::fromStdString(systemBus.address());
    auto listener = QDBusConnection::connectToBus(address, QStringLiteral("wake-listener"));
    auto logind = QDBusConnection::connectToBus(address, QStringLiteral("wake-logind"));
    auto stranger = QDBusConnection::connectToBus(address, QStringLiteral("wake-stranger"));
    ASSERT_TRUE(logind.interface()->registerService(QStringLiteral("org.freedesktop.login1")).isValid());

    int wakes = 0;
    {
        LogindWakeMonitor monitor(listener);
        ASSERT_TRUE(monitor.isListening());
        monitor.onWake = [&] { ++wakes; };
        auto emitFrom = [](QDBusConnection& bus, bool starting) {
            auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
            signal << starting;
            bus.send(signal);
        };
        emitFrom(logind, true);     // going to sleep: nothing yet
        emitFrom(stranger, false);  // not logind: ignored
        emitFrom(logind, false);    // woke
        EXPECT_TRUE(QTest::qWaitFor([&] { return wakes == 1; }, 10000));
        QTest::qWait(200);
        EXPECT_EQ(wakes, 1);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("wake-listener"));
    QDBusConnection::disconnectFromBus(QStringLiteral("wake-logind"));
    QDBusConnection::disconnectFromBus(QStringLiteral("wake-stranger"));

    // Without a system bus the monitor simply never fires.
    LogindWakeMonitor orphan(QDBusConnection(QStringLiteral("no-such-bus")));
    EXPECT_FALSE(orphan.isListening());
}

TEST(WeatherPlatform, NoGeoClueOnTheBusIsUnavailableNotARefusal) {
    PrivateSessionBus systemBus(false);
    ASSERT_TRUE(systemBus.running());
    auto bus = QDBusConnection::connectToBus(QString::fromStdString(systemBus.address()), QStringLiteral("geo-test"));
    {
        QtLocationProvider provider(QStringLiteral("geoclue2"), {}, QStringLiteral("org.freedesktop.GeoClue2"), bus);
        std::optional<LocationProvider::Failure> failure;
        bool located = false;
        provider.onFailure = [&](LocationProvider::Failure f) { failure = f; };
        provider.onLocation = [&](double, double) { located = true; };
        provider.requestLocation();
        EXPECT_FALSE(failure) << "answers come on a later turn";
        ASSERT_TRUE(QTest::qWaitFor([&] { return failure.has_value(); }, 10000));
        EXPECT_EQ(*failure, LocationProvider::Failure::unavailable);
        EXPECT_FALSE(located);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("geo-test"));
}

TEST(WeatherPlatform, TheNmeaSourceGivesAPositionFromAFile) {
    TempDir folder;
    // Two fixes in Lisbon, a second apart.
    writeFile(folder / "fix.nmea",
              "$GPRMC,120000.00,A,3843.3380,N,00908.3580,W,0.0,0.0,010626,,,A*47\r\n"
              "$GPGGA,120000.00,3843.3380,N,00908.3580,W,1,08,1.0,50.0,M,0.0,M,,*7A\r\n"
              "$GPRMC,120001.00,A,3843.3380,N,00908.3580,W,0.0,0.0,010626,,,A*46\r\n"
              "$GPGGA,120001.00,3843.3380,N,00908.3580,W,1,08,1.0,50.0,M,0.0,M,,*7B\r\n");
    QVariantMap parameters{{QStringLiteral("nmea.source"), QString::fromStdString((folder / "fix.nmea").string())}};
    QtLocationProvider provider(QStringLiteral("nmea"), parameters);
    std::optional<std::pair<double, double>> position;
    std::optional<LocationProvider::Failure> failure;
    provider.onLocation = [&](double latitude, double longitude) { position = {latitude, longitude}; };
    provider.onFailure = [&](LocationProvider::Failure f) { failure = f; };
    provider.requestLocation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return position || failure; }, 20000));
    ASSERT_TRUE(position) << "failed with " << static_cast<int>(*failure);
    EXPECT_NEAR(position->first, 38.7223, 0.001);
    EXPECT_NEAR(position->second, -9.1393, 0.001);
}

}  // namespace
}  // namespace brimlet::test
