/*
 * Drives a WeatherService against a loopback HTTP server and checks when it asks, what it sends
 * and which answer it keeps. Settings go in through `prefs`, the service reads them and a
 * LocationProvider fake, and its requests are read back from `server`. Results are then checked on
 * the service and, in some tests, in `store`. The service works through the Qt event loop, so
 * state checked right after a call is what that call did on the spot, while answers need a wait.
 * Order matters in several tests, because a report, a fetch time or a saved file left by one step
 * decides what the next one shows.
 */
#include "WeatherFixture.h"

namespace brimlet::test {
namespace {

using Failure = LocationProvider::Failure;
using Authorization = LocationProvider::Authorization;

TEST_F(WeatherFixture, AStoredReportShowsAtOnceAndIsStillRefreshed) {
    WeatherReport stored;
    stored.place = "Lisbon";
    // The stored 3 differs from the 21 that the server's forecast gives, so each check below can
    // tell which of the two reports is on show.
    stored.current.temperature = 3;
    ASSERT_TRUE(store.saveWeather(stored));
    enableWidget();
    prefs.setWeatherPlace(lisbon);

    weather->start();
    ASSERT_TRUE(weather->report());
    EXPECT_EQ(weather->report()->current.temperature, 3);
    // No event loop has run since start(), so the stored report is on show while the request for a
    // new one is still open.
    EXPECT_TRUE(weather->isLoading());
    ASSERT_TRUE(waitForForecasts(1));
    EXPECT_EQ(weather->report()->current.temperature, 21);
    EXPECT_EQ(weather->report()->place, "Lisbon");
    EXPECT_EQ(weather->report()->hours.size(), 12u);
    EXPECT_FALSE(weather->errorText());
    auto saved = store.loadWeather();
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, *weather->report());
    // The coordinates are compared as text, which pins the two decimals they are sent with as well
    // as their values.
    const auto& query = server.requests().back().query;
    EXPECT_EQ(query.queryItemValue("latitude"), "38.72");
    EXPECT_EQ(query.queryItemValue("longitude"), "-9.14");
}

TEST_F(WeatherFixture, NothingIsSentWhileTheWidgetIsOffTheHomeTab) {
    prefs.setHomeWidgets({HomeWidget::media});
    prefs.setWeatherPlace(lisbon);
    weather->start();
    weather->refresh(true);
    // Nothing can be awaited when no request is expected; the pause gives a stray one time to
    // reach the server before the count is read.
    QTest::qWait(100);
    EXPECT_EQ(forecasts(), 0u);
    EXPECT_FALSE(weather->isLoading());

    // Neither a place nor location use: nothing, and no error either.
    enableWidget();
    prefs.setWeatherPlace(std::nullopt);
    weather->refresh(true);
    QTest::qWait(500);  // past the settings debounce
    EXPECT_EQ(forecasts(), 0u);
    EXPECT_FALSE(weather->errorText());
}

TEST_F(WeatherFixture, UnforcedRefreshesFollowTheAgeOfTheLastFetch) {
    enableWidget();
    prefs.setWeatherPlace(lisbon);
    weather->start();
    ASSERT_TRUE(waitForForecasts(1));

    // The test narrows the age limit from both sides: at 900 after the fetch an unforced refresh
    // is skipped, at 1800 it goes out. isLoading() can be read without a wait because a refresh
    // that sends marks itself as loading at once.
    advance(900);  // the first tick after a good fetch skips
    weather->refresh(false);
    EXPECT_FALSE(weather->isLoading());
    advance(900);  // the second fetches
    weather->refresh(false);
    ASSERT_TRUE(waitForForecasts(2));

    // After a failure the next unforced refresh fetches at once.
    server.setHandler([](const auto&) { return LoopbackHTTPServer::Response{503, "{}", 0}; });
    // The last good fetch has age 0 here, so an unforced refresh would be skipped; forcing it is
    // what gets the 503 onto the service.
    weather->refresh(true);
    ASSERT_TRUE(waitForForecasts(3));
    EXPECT_EQ(weather->errorText(), std::string(WeatherService::loadFailedText));
    // Resetting the fetch time to the distant past is how a failure makes the next unforced
    // refresh due: networkReturned() below fetches after an advance of just 10, where a good fetch
    // would still hold it back at 900.
    EXPECT_EQ(weather->lastFetch(), Date::distantPast());
    ASSERT_TRUE(weather->report());  // the report on show stays
    server.setHandler([this](const auto& r) { return answer(r); });
    advance(10);
    weather->networkReturned();
    ASSERT_TRUE(waitForForecasts(4));
    EXPECT_FALSE(weather->errorText());
}

TEST_F(WeatherFixture, StatusesBelow500GoToTheParserAndAbove499Fail) {
    enableWidget();
    prefs.setWeatherPlace(lisbon);
    struct Case {
        int status;
        QByteArray body;
        bool good;
    };
    // Each body is picked so that the status decides. The 404 carries JSON the parser rejects,
    // while the 503 carries a perfectly good forecast that must still fail. The good case has to
    // come last: a report stays on show after a later failure, so an earlier success would break
    // the check that failed cases have none.
    for (const Case& c : {Case{404, R"({"error": true, "reason": "Not found"})", false},
                          Case{503, forecastBody(clock, 9), false}, Case{201, forecastBody(clock, 9), true}}) {
        server.setHandler([&](const auto&) { return LoopbackHTTPServer::Response{c.status, c.body, 0}; });
        size_t before = forecasts();
        weather->refresh(true);
        ASSERT_TRUE(waitForForecasts(before + 1)) << c.status;
        EXPECT_EQ(weather->errorText().has_value(), !c.good) << c.status;
        EXPECT_EQ(weather->report().has_value(), c.good) << c.status;
    }
}

TEST_F(WeatherFixture, OnlyTheNewestAnswerIsAppliedOrSaved) {
    enableWidget();
    // The first request (Lisbon) answers late with 10°, the second (Berlin) at once with 30°.
    server.setHandler([this](const LoopbackHTTPServer::Request& r) {
        if (r.path == "/v1/search") {
            bool shortText = r.query.queryItemValue("name") == "Li";
            return LoopbackHTTPServer::Response{200, placesBody({shortText ? "Lima" : "Lisbon"}), shortText ? 600 : 0};
        }
        // Latitude tells the two places apart: 38.72 is Lisbon and gets the 600 delay, 52.52 is
        // Berlin and gets none, so the answers arrive in the reverse order of the requests.
        bool first = r.query.queryItemValue("latitude") == "38.72";
        return LoopbackHTTPServer::Response{200, forecastBody(clock, first ? 10 : 30), first ? 600 : 0};
    });
    prefs.setWeatherPlace(lisbon);
    weather->refresh(true);
    prefs.setWeatherPlace(WeatherPlace{"Berlin", std::nullopt, "Germany", 52.52, 13.405});
    weather->refresh(true);
    // Waits for a report and not for a number of requests, since both requests are already out and
    // Berlin's answer is the first to come back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return weather->report().has_value(); }, 10000));
    QTest::qWait(1000);  // the late answer arrives and is dropped
    EXPECT_EQ(weather->report()->current.temperature, 30);
    EXPECT_EQ(weather->report()->place, "Berlin");
    // A late answer that was kept off the screen but still saved would return at the next start,
    // so the store is checked as well.
    EXPECT_EQ(store.loadWeather()->current.temperature, 30);
    EXPECT_FALSE(weather->isLoading());

    // The same race for searches: "Li" would bring Lima after 600, "Lisbon" answers at once. The
    // wait of 1000 outlasts the slow one, and the list must still hold Lisbon alone.
    weather->search("Li");
    weather->search("Lisbon");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !weather->isSearching(); }, 10000));
    QTest::qWait(1000);
    ASSERT_EQ(weather->searchResults().size(), 1u);
    EXPECT_EQ(weather->searchResults()[0].name, "Lisbon");
    EXPECT_FALSE(weather->isSearching());

    // A text grown too short invalidates the search still on its way.
    weather->search("Lisbon");
    // " L " trims to one character, so no new request replaces the open one. The list held Lisbon
    // from the search before; finding it empty after the wait shows that the old result was
    // cleared and the open answer dropped.
    weather->search(" L ");
    QTest::qWait(300);
    EXPECT_TRUE(weather->searchResults().empty());
    EXPECT_FALSE(weather->isSearching());
}

TEST_F(WeatherFixture, SearchSendsTrimmedTextsOfTwoOrMoreCharacters) {
    weather->search(" \tL\t ");
    EXPECT_EQ(searches(), 0u);
    EXPECT_FALSE(weather->isSearching());
    weather->search("  Li  ");
    EXPECT_TRUE(weather->isSearching());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !weather->isSearching(); }, 10000));
    // Exactly one request in total also proves that the one-character text above sent nothing
    // later on.
    ASSERT_EQ(searches(), 1u);
    const auto& query = server.requests().back().query;
    EXPECT_EQ(query.queryItemValue("name"), "Li");
    EXPECT_EQ(query.queryItemValue("count"), "8");
    EXPECT_EQ(weather->searchResults().size(), 2u);

    // A failed search empties the list without a message.
    server.setHandler([](const auto&) { return LoopbackHTTPServer::Response{200, "not json", 0}; });
    // The status is 200, so it is the unreadable body that makes this search fail. Two results are
    // still listed from "Li", which gives the failure something to clear.
    weather->search("Lisbon");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !weather->isSearching(); }, 10000));
    EXPECT_TRUE(weather->searchResults().empty());
    EXPECT_FALSE(weather->errorText());
}

TEST_F(WeatherFixture, ChoosingAPlaceTurnsLocationOffAndFetchesItOnceAfterTheDebounce) {
    enableWidget();
    // The fake now holds its answer until deliver() is called, which keeps a position request open
    // across the choice of a place.
    location->autoAnswer = false;
    prefs.setWeatherUseLocation(true);
    weather->start();
    EXPECT_EQ(location->locationRequests, 1);
    weather->search("Lisbon");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !weather->searchResults().empty(); }, 10000));

    weather->choose(lisbon);
    EXPECT_FALSE(prefs.weatherUseLocation());
    EXPECT_EQ(prefs.weatherPlace(), lisbon);
    EXPECT_TRUE(weather->searchResults().empty());
    location->deliver();  // the position asked before the choice arrives late: ignored
    // This pause is shorter than the settings debounce, so zero forecasts means two things: the
    // late position started no fetch, and the choice has not sent its own yet.
    QTest::qWait(100);
    EXPECT_EQ(forecasts(), 0u);
    ASSERT_TRUE(waitForForecasts(1));
    // choose() changes two settings, location use and place. The extra wait would expose a second
    // fetch if each change led to one of its own.
    QTest::qWait(500);
    EXPECT_EQ(forecasts(), 1u);
    EXPECT_EQ(weather->report()->place, "Lisbon");
}

TEST_F(WeatherFixture, ChangingTheUnitForcesARefreshInTheNewUnit) {
    enableWidget();
    prefs.setWeatherPlace(lisbon);
    prefs.setWeatherUnit(WeatherUnitChoice::celsius);
    weather->start();
    ASSERT_TRUE(waitForForecasts(1));
    prefs.setWeatherUnit(WeatherUnitChoice::fahrenheit);
    // The change alone does not relabel the old report; its numbers are still Celsius, and the
    // unit moves with the new answer. The clock has not advanced, so an unforced refresh would be
    // skipped here.
    EXPECT_EQ(weather->report()->unit, TemperatureUnit::celsius);
    ASSERT_TRUE(waitForForecasts(2));
    EXPECT_EQ(server.requests().back().query.queryItemValue("temperature_unit"), "fahrenheit");
    EXPECT_EQ(weather->report()->unit, TemperatureUnit::fahrenheit);
}

TEST_F(WeatherFixture, LocationOutcomesDecideBetweenThePositionThePlaceAndAMessage) {
    enableWidget();
    prefs.setWeatherUseLocation(true);
    struct Case {
        const char* name;
        Authorization status;
        std::optional<Failure> failure;
        bool placeChosen;
        std::optional<std::string_view> error;
        bool denied;
        // No value means that the case must send no forecast at all. 38.72 shows that the chosen
        // place was used, 52.52 that the fake's position was.
        std::optional<QString> latitude;  // of the forecast sent
    };
    // A refusal is recorded in `denied` even when a chosen place hides it from the error text. It
    // can come from the authorization status or from the request itself, as in "agent refused",
    // where the status still says authorized. An unavailable service is no refusal, so `denied`
    // stays false there.
    const Case cases[] = {
        {"located", Authorization::authorized, std::nullopt, false, std::nullopt, false, "52.52"},
        {"refused with a place", Authorization::denied, std::nullopt, true, std::nullopt, true, "38.72"},
        {"refused, no place", Authorization::denied, std::nullopt, false, WeatherService::accessOffText, true,
         std::nullopt},
        {"agent refused, no place", Authorization::authorized, Failure::denied, false, WeatherService::accessOffText,
         true, std::nullopt},
        {"no service, a place", Authorization::authorized, Failure::unavailable, true, std::nullopt, false, "38.72"},
        {"no service, no place", Authorization::authorized, Failure::unavailable, false, WeatherService::noLocationText,
         false, std::nullopt},
    };
    for (const Case& c : cases) {
        auto fake = std::make_unique<FakeLocationProvider>();
        fake->status = c.status;
        fake->failure = c.failure;
        auto service =
            std::make_unique<WeatherService>(prefs, store, std::move(fake), nullptr, [this] { return clock; });
        // The previous case's service is replaced before the place changes, so it cannot react to
        // that change with a request that would be counted here.
        weather = std::move(service);
        prefs.setWeatherPlace(c.placeChosen ? std::optional(lisbon) : std::nullopt);
        size_t before = forecasts();
        weather->start();
        // isLoading() is false both before a request and after its answer, so the fixed pause
        // comes first and gives the work time to begin.
        QTest::qWait(400);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !weather->isLoading(); }, 10000)) << c.name;
        EXPECT_EQ(weather->locationDenied(), c.denied) << c.name;
        EXPECT_EQ(weather->errorText(), c.error ? std::optional(std::string(*c.error)) : std::nullopt) << c.name;
        if (c.latitude) {
            ASSERT_GT(forecasts(), before) << c.name;
            EXPECT_EQ(server.requests().back().query.queryItemValue("latitude"), *c.latitude) << c.name;
            // A located report has no place name.
            ASSERT_TRUE(weather->report()) << c.name;
            EXPECT_EQ(weather->report()->place.has_value(), c.placeChosen) << c.name;
        } else {
            EXPECT_EQ(forecasts(), before) << c.name;
        }
        // start() shows a saved report at once, so a file left behind would let the next case pass
        // its report check with this case's data.
        std::filesystem::remove(folder / "weather.json");
    }
}

TEST_F(WeatherFixture, GrantingAccessRefreshesAtOnce) {
    enableWidget();
    prefs.setWeatherUseLocation(true);
    location->status = Authorization::notDetermined;
    weather->start();
    EXPECT_EQ(location->authorizationRequests, 1);
    EXPECT_EQ(location->locationRequests, 0);
    // No wait follows: grant() must lead to the position request within the call. Until then
    // start() has asked for permission alone, which is why the count above is still 0.
    location->grant();
    EXPECT_EQ(location->locationRequests, 1);
    ASSERT_TRUE(waitForForecasts(1));
}

}  // namespace
}  // namespace brimlet::test
