// The weather of the built application located through a fake GeoClue on a
// private system bus, its forecasts from a loopback server.
#include <gtest/gtest.h>
#include <signal.h>

#include <QTest>
#include <optional>

#include "../weather/WeatherFixture.h"
#include "core/settings/DefaultsStore.h"
#include "core/settings/Preferences.h"
#include "support/FakeGeoClue.h"
#include "support/RunningAppFixture.h"

namespace brimlet::test {
namespace {

struct LocatedWeather : RunningAppFixture {
    void SetUp() override {
        RunningAppFixture::SetUp();
        // A skip in the base SetUp() returns only from that function, so this one has to stop by
        // itself.
        if (IsSkipped()) return;
        if (!ensurePrivateSystemBus()) GTEST_SKIP() << "no dbus-daemon";
        ASSERT_TRUE(server.isListening());
    }
    // Location use on, the weather widget on the home tab, forecasts from the server.
    void storeSettings(std::optional<WeatherPlace> place) {
        // Writes straight to the settings file, so it has to run before launch() for the
        // application to start with these values.
        auto defaults = std::make_shared<JSONDefaultsStore>(defaultsFile);
        Preferences prefs(defaults);
        prefs.setHomeWidgets({HomeWidget::media, HomeWidget::weather, HomeWidget::calendar});
        prefs.setWeatherPlace(std::move(place));
        prefs.setWeatherUseLocation(true);
        defaults->set(OpenMeteo::Endpoints::forecastKey, JSONValue(server.address()));
    }
    // The coordinate of the first forecast asked for, once it comes.
    std::optional<std::pair<QString, QString>> forecastAskedFor() {
        // Waits up to a minute while turning the event loop, which the in-process server needs to
        // answer. An empty result means no forecast was asked for in that time.
        if (!QTest::qWaitFor([&] { return server.count(QStringLiteral("/v1/forecast")) > 0; }, 60000)) return {};
        for (const auto& request : server.requests())
            if (request.path == QStringLiteral("/v1/forecast"))
                return std::pair{request.query.queryItemValue(QStringLiteral("latitude")),
                                 request.query.queryItemValue(QStringLiteral("longitude"))};
        return {};
    }

    // Each request gets the same forecast whatever its path or query, so the coordinates can only
    // be checked from the recorded requests.
    LoopbackHTTPServer server{[](const LoopbackHTTPServer::Request&) {
        return LoopbackHTTPServer::Response{200, forecastBody(Date::now(), 17), 0};
    }};
};

TEST_F(LocatedWeather, TheForecastIsForTheCityGeoClueFoundAtCityAccuracy) {
    FakeGeoClue geoClue;
    ASSERT_TRUE(geoClue.isRegistered());
    // With no chosen city to fall back on, the coordinates asked for below can only come from the
    // located position.
    storeSettings(std::nullopt);
    launch();
    auto asked = forecastAskedFor();
    ASSERT_TRUE(asked) << app->log();
    EXPECT_EQ(asked->first, QStringLiteral("41.15"));
    EXPECT_EQ(asked->second, QStringLiteral("-8.61"));
    ASSERT_EQ(geoClue.starts.size(), 1u);
    EXPECT_EQ(geoClue.starts[0].desktopId, QStringLiteral("app.brimletbrimlet"));
    EXPECT_EQ(geoClue.starts[0].accuracyLevel, 4u) << "city accuracy";
    // The stop arrives over the bus some time after the forecast request, so it is polled for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !geoClue.active; }, 10000)) << "GeoClue was left locating";
    // The report is kept, with no place name: there is no reverse geocoding.
    std::optional<WeatherReport> kept;
    // The lambda stores each reading in kept, so the report that ends the wait is the one checked
    // next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (kept = store.loadWeather()).has_value(); }, 20000)) << app->log();
    EXPECT_FALSE(kept->place);
    EXPECT_EQ(app->stop(SIGTERM), 0);
}

TEST_F(LocatedWeather, WhenLocatingFailsTheChosenCityStandsIn) {
    for (bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "GeoClue's agent refuses" : "no GeoClue on the system bus");
        // Made anew in each round and destroyed at its end, so the second round finds no fake
        // service left from the first.
        std::optional<FakeGeoClue> geoClue;
        if (refused) {
            geoClue.emplace();
            ASSERT_TRUE(geoClue->isRegistered());
            geoClue->answer = FakeGeoClue::Answer::refuse;
        }
        storeSettings(WeatherPlace{"Lisbon", std::nullopt, "Portugal", 38.72, -9.14});
        std::filesystem::remove(home / "data/focus-status.json");  // launch() waits for it anew
        // The server outlives both rounds and keeps its requests. Counting them before the launch
        // makes the wait need a new one: if the first round left 1, the second waits for 2.
        size_t before = server.requests().size();
        launch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() > before; }, 60000)) << app->log();
        const auto& request = server.requests().back();
        EXPECT_EQ(request.query.queryItemValue(QStringLiteral("latitude")), QStringLiteral("38.72"));
        EXPECT_EQ(request.query.queryItemValue(QStringLiteral("longitude")), QStringLiteral("-9.14"));
        if (geoClue) {
            // The refusing service must still see one start, which shows that the chosen city is a
            // fallback and not a shortcut around locating.
            EXPECT_EQ(geoClue->starts.size(), 1u) << "the location was asked for first";
        }
        std::optional<WeatherReport> kept;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (kept = store.loadWeather()).has_value() && kept->place == "Lisbon"; }, 20000))
            << app->log();
        EXPECT_EQ(app->stop(SIGTERM), 0);
        // Both rounds expect a report for Lisbon, so a file left from the first would satisfy the
        // second round's wait at once.
        std::filesystem::remove(home / "data/weather.json");
    }
}

}  // namespace
}  // namespace brimlet::test
