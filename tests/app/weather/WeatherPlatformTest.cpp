/*
 * Tests the Linux sources of wake-ups and positions, LogindWakeMonitor and
 * GeoClueLocationProvider, over D-Bus. Private buses take the place of the system bus, with a
 * connection posing as logind or a FakeGeoClue as the other side. Answers arrive through callbacks
 * while the event loop runs, so the tests set the callbacks, trigger the event, wait with
 * qWaitFor, and then wait a little longer where a surplus answer would be wrong.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>
#include <optional>

#include "platform/linux/LogindWakeMonitor.h"
#include "platform/linux/GeoClueLocationProvider.h"
#include "support/FakeGeoClue.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

using Failure = LocationProvider::Failure;

// The three signals share path, interface and member. They differ only in their sender and in the
// flag, so exactly one of them may count as a wake.
TEST(WeatherPlatform, AWakeIsReportedOnlyFromLogindWhenSleepEnds) {
    PrivateSessionBus systemBus(false);  // a private bus standing in for the system bus
    ASSERT_TRUE(systemBus.running());
    QString address = QString::fromStdString(systemBus.address());
    auto listener = QDBusConnection::connectToBus(address, QStringLiteral("wake-listener"));
    auto logind = QDBusConnection::connectToBus(address, QStringLiteral("wake-logind"));
    auto stranger = QDBusConnection::connectToBus(address, QStringLiteral("wake-stranger"));
    // Owning this name is what makes one connection logind to the monitor; the stranger sends the
    // same signal without it.
    ASSERT_TRUE(logind.interface()->registerService(QStringLiteral("org.freedesktop.login1")).isValid());

    int wakes = 0;
    {
        // Lives in its own block so that it is gone before its connection is dropped below.
        LogindWakeMonitor monitor(listener);
        ASSERT_TRUE(monitor.isListening());
        monitor.onWake = [&] { ++wakes; };
        // The flag follows logind's signal: true before going to sleep, false after waking up.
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
        // Gives a surplus wake time to arrive; without the wait, the count of 1 would prove
        // little.
        QTest::qWait(200);
        EXPECT_EQ(wakes, 1);
    }
    // Qt keeps connections under their names for the whole process, so each name is released
    // explicitly.
    QDBusConnection::disconnectFromBus(QStringLiteral("wake-listener"));
    QDBusConnection::disconnectFromBus(QStringLiteral("wake-logind"));
    QDBusConnection::disconnectFromBus(QStringLiteral("wake-stranger"));

    // Without a system bus the monitor simply never fires.
    LogindWakeMonitor orphan(QDBusConnection(QStringLiteral("no-such-bus")));
    // A QDBusConnection for a name that was never connected is valid to pass but not connected.
    EXPECT_FALSE(orphan.isListening());
}

// GeoClue on a private bus standing in for the system bus.
struct GeoClueOnAPrivateBus : ::testing::Test {
    // A failed ASSERT in SetUp makes googletest skip the test body, so no test runs without its
    // bus.
    void SetUp() override { ASSERT_TRUE(systemBus.running()); }
    // Each test has a bus of its own. If the name stayed registered, connectToBus would hand the
    // next test the old connection instead of one to its new bus.
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("geo-client")); }
    QString address() const { return QString::fromStdString(systemBus.address()); }
    // Repeated calls within a test return the same connection, because the name is already taken.
    QDBusConnection clientBus() { return QDBusConnection::connectToBus(address(), QStringLiteral("geo-client")); }

    // Positions and failures are counted together in `answers`, so one of each would show up as 2.
    struct Outcome {
        std::optional<std::pair<double, double>> position;
        std::optional<LocationProvider::Failure> failure;
        int answers = 0;
    };
    // Asks `provider` (twice at once: the running request answers both) and
    // waits for the answer, and a little longer for a second one.
    Outcome ask(GeoClueLocationProvider& provider) {
        Outcome outcome;
        // Both callbacks are set anew on each call, so a provider asked again reports into a fresh
        // outcome that counts from zero.
        provider.onLocation = [&](double latitude, double longitude) {
            outcome.position = {latitude, longitude};
            ++outcome.answers;
        };
        provider.onFailure = [&](LocationProvider::Failure f) {
            outcome.failure = f;
            ++outcome.answers;
        };
        provider.requestLocation();
        provider.requestLocation();
        // Both requests must return before anything is reported, so a caller never gets its
        // callback in the middle of requestLocation().
        EXPECT_EQ(outcome.answers, 0) << "answers come on a later turn";
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.answers > 0; }, 20000));
        QTest::qWait(200);
        return outcome;
    }

    PrivateSessionBus systemBus{false};
};

// The same provider is used for two rounds, to show that it can start again after it has stopped.
TEST_F(GeoClueOnAPrivateBus, APositionIsAskedAtCityAccuracyUnderOurDesktopIdAndTheClientStopsAfterwards) {
    FakeGeoClue geoClue(address());
    ASSERT_TRUE(geoClue.isRegistered());
    GeoClueLocationProvider provider(clientBus());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        Outcome outcome = ask(provider);
        ASSERT_TRUE(outcome.position) << "failed with " << static_cast<int>(outcome.failure.value_or(Failure{}));
        EXPECT_EQ(outcome.answers, 1);
        EXPECT_DOUBLE_EQ(outcome.position->first, 41.1496);
        EXPECT_DOUBLE_EQ(outcome.position->second, -8.6110);
        // The fake's counts run on across rounds. ask() makes two requests, yet each round may add
        // only one start, so the second request has to join the first.
        ASSERT_EQ(geoClue.starts.size(), static_cast<size_t>(round));
        EXPECT_EQ(geoClue.starts.back().desktopId, QStringLiteral("app.brimletbrimlet"));
        EXPECT_EQ(geoClue.starts.back().accuracyLevel, 4u) << "city, not street (6) nor exact (8)";
        // One position is all a forecast needs: GeoClue does not keep locating.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !geoClue.active; }, 10000));
        // One stop for each start: a second stop in a round would fail here as well.
        EXPECT_EQ(geoClue.stops, round);
    }
}

// Only the agent's refusal is reported as denied; the other cases come out as unavailable. A
// latitude of 123 lies outside -90 to 90, so that position must be turned into a failure and not
// passed on.
TEST_F(GeoClueOnAPrivateBus, ARefusalIsDeniedAndEverythingElseUnavailable) {
    struct Case {
        const char* name;
        std::optional<FakeGeoClue::Answer> answer;  // none: no GeoClue on the bus
        double latitude;
        Failure expected;
    } cases[] = {
        {"the agent refuses", FakeGeoClue::Answer::refuse, 41.1496, Failure::denied},
        {"no GeoClue on the bus", std::nullopt, 41.1496, Failure::unavailable},
        {"no position before the deadline", FakeGeoClue::Answer::silent, 41.1496, Failure::unavailable},
        {"a coordinate off the globe", FakeGeoClue::Answer::locate, 123.0, Failure::unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty in the case without GeoClue. It is declared before the provider, so in each
        // round the fake outlives the provider that talks to it.
        std::optional<FakeGeoClue> geoClue;
        if (c.answer) {
            geoClue.emplace(address());
            ASSERT_TRUE(geoClue->isRegistered());
            geoClue->answer = *c.answer;
            geoClue->latitude = c.latitude;
        }
        // A short deadline: the silent case waits it out.
        GeoClueLocationProvider provider(clientBus(), QStringLiteral("app.brimletbrimlet"), 500);
        Outcome outcome = ask(provider);
        EXPECT_EQ(outcome.answers, 1);
        EXPECT_FALSE(outcome.position);
        EXPECT_EQ(outcome.failure, c.expected);
        // In the silent and off-the-globe cases the client was started, so it must be stopped even
        // though the request failed. The refused case is left out of this check.
        if (geoClue && c.answer != FakeGeoClue::Answer::refuse) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !geoClue->active; }, 10000)) << "the client was left running";
        }
    }
}

// Here the failure is certain from the start, but it must still wait for the event loop, so
// callers see the same order of events as with a working bus.
TEST(WeatherPlatform, WithoutASystemBusTheLocationIsUnavailable) {
    GeoClueLocationProvider provider(QDBusConnection(QStringLiteral("no-such-bus")));
    std::optional<LocationProvider::Failure> failure;
    provider.onFailure = [&](LocationProvider::Failure f) { failure = f; };
    provider.requestLocation();
    EXPECT_FALSE(failure) << "answers come on a later turn";
    ASSERT_TRUE(QTest::qWaitFor([&] { return failure.has_value(); }, 10000));
    EXPECT_EQ(*failure, LocationProvider::Failure::unavailable);
}

}  // namespace
}  // namespace brimlet::test
