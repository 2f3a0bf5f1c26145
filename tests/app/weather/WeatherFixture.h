/*
 * Runs a real WeatherService against a loopback HTTP server that answers with generated forecast
 * and place JSON. Both service addresses in the defaults point at that server, and answer() tells
 * the requests apart by path. The clock and the temperature are shared state: the service reads
 * the clock through a callback, and each forecast is built from both at the moment of the request.
 * A test therefore changes them first, triggers the service, and then waits for the request count.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <memory>
#include <string>

#include "app/weather/WeatherService.h"
#include "core/settings/Preferences.h"
#include "core/storage/JSONValue.h"
#include "core/weather/OpenMeteo.h"
#include "fakes/FakeLocationProvider.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"

namespace brimlet::test {

// "2026-06-01T14:00" (or the date alone) of a point in time, in UTC.
inline std::string utcText(Date date, bool withTime = true) {
    using namespace std::chrono;
    // Fractions of a second are cut off here, and the text below stops at minutes.
    auto seconds = static_cast<int64_t>(date.secondsSince1970());
    sys_seconds point{std::chrono::seconds(seconds)};
    // floor, unlike a plain cast, rounds down for times before 1970 too, so the time of day is
    // never negative. For 1'780'000'000 it gives day 20601 and 73600 seconds left, which is 20:26.
    auto day = floor<days>(point);
    year_month_day ymd{day};
    hh_mm_ss time{point - day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    std::string text = buffer;
    if (withTime) {
        std::snprintf(buffer, sizeof buffer, "T%02d:%02d", static_cast<int>(time.hours().count()),
                      static_cast<int>(time.minutes().count()));
        text += buffer;
    }
    return text;
}

// A forecast answer at UTC: 24 hours from the hour of `now`, six days with
// sunrise at 06:00 and sunset at 20:00.
inline QByteArray forecastBody(Date now, double temperature, int64_t code = 2) {
    // Hours start at the full hour and days at UTC midnight. With the fixture's clock at 20:26,
    // the hourly list runs from 20:00 to 19:00 the next day, while the daily list begins with the
    // current day.
    double hourStart = std::floor(now.secondsSince1970() / 3600) * 3600;
    double dayStart = std::floor(now.secondsSince1970() / 86400) * 86400;
    std::string times, temps, codes, chances;
    // Each hour gets its own temperature and rain chance, so a test can tell by the value which
    // hour was picked: from 21 degrees, hour 3 has 24 and a chance of 9. The chances end at 69,
    // within a percentage.
    for (int i = 0; i < 24; ++i) {
        std::string sep = i ? "," : "";
        times += sep + "\"" + utcText(Date::fromSecondsSince1970(hourStart + 3600.0 * i)) + "\"";
        temps += sep + std::to_string(temperature + i);
        codes += sep + std::to_string(code);
        chances += sep + std::to_string(i * 3);
    }
    std::string days, dcodes, highs, lows, rain, rises, sets;
    for (int i = 0; i < 6; ++i) {
        std::string sep = i ? "," : "";
        Date day = Date::fromSecondsSince1970(dayStart + 86400.0 * i);
        days += sep + "\"" + utcText(day, false) + "\"";
        dcodes += sep + std::to_string(code);
        highs += sep + std::to_string(temperature + 5);
        lows += sep + std::to_string(temperature - 5);
        rain += sep + "40";
        rises += sep + "\"" + utcText(day.adding(6 * 3600)) + "\"";
        sets += sep + "\"" + utcText(day.adding(20 * 3600)) + "\"";
    }
    // The offset of 0 matches utcText, so the times in the lists are already UTC.
    std::string body = R"({"utc_offset_seconds": 0, "current": {"temperature_2m": )" + std::to_string(temperature) +
                       R"(, "apparent_temperature": )" + std::to_string(temperature - 1) +
                       R"(, "is_day": 1, "weather_code": )" + std::to_string(code) +
                       R"(, "wind_speed_10m": 11, "relative_humidity_2m": 60}, "hourly": {"time": [)" + times +
                       "], \"temperature_2m\": [" + temps + "], \"weather_code\": [" + codes +
                       "], \"precipitation_probability\": [" + chances + "]}, \"daily\": {\"time\": [" + days +
                       "], \"weather_code\": [" + dcodes + "], \"temperature_2m_max\": [" + highs +
                       "], \"temperature_2m_min\": [" + lows + "], \"precipitation_probability_max\": [" + rain +
                       "], \"sunrise\": [" + rises + "], \"sunset\": [" + sets + "]}}";
    return QByteArray::fromStdString(body);
}

// Names go into the JSON unescaped, so they must not contain quotes or backslashes. All places
// share one position, and no names give an empty result list.
inline QByteArray placesBody(const std::vector<std::string>& names) {
    std::string body = R"({"results": [)";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) body += ",";
        body += R"({"name": ")" + names[i] + R"(", "latitude": 38.72, "longitude": -9.14, "country": "Portugal"})";
    }
    return QByteArray::fromStdString(body + "]}");
}

// A weather service over a loopback server, in-memory defaults, a fresh
// data folder, a fake location and a clock the test moves.
struct WeatherFixture : ::testing::Test {
    TempDir folder;
    std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs{defaults};
    BrimletDataStore store{JSONFileStore(folder.path())};
    Date clock = Date::fromSecondsSince1970(1'780'000'000);  // 2026-05-28 20:26 UTC
    // The handler calls the virtual answer(), so a derived fixture can change the replies by
    // overriding it.
    LoopbackHTTPServer server{[this](const LoopbackHTTPServer::Request& r) { return answer(r); }};
    // Not owned: valid only as long as the service keeps the provider it was given.
    FakeLocationProvider* location = nullptr;
    // Declared after the preferences, store, clock and server, so it is destroyed before them.
    std::unique_ptr<WeatherService> weather;
    double temperature = 21;

    static inline const WeatherPlace lisbon{"Lisbon", std::nullopt, "Portugal", 38.72, -9.14};

    WeatherFixture() {
        defaults->set(OpenMeteo::Endpoints::forecastKey, JSONValue(server.address()));
        defaults->set(OpenMeteo::Endpoints::geocodingKey, JSONValue(server.address()));
        auto fake = std::make_unique<FakeLocationProvider>();
        // Taken before the move below, which leaves `fake` empty.
        location = fake.get();
        weather = std::make_unique<WeatherService>(prefs, store, std::move(fake), nullptr, [this] { return clock; });
    }

    virtual LoopbackHTTPServer::Response answer(const LoopbackHTTPServer::Request& r) {
        // Any path other than the forecast's gets the two places, so a search needs no particular
        // query.
        if (r.path == "/v1/forecast") return {200, forecastBody(clock, temperature), 0};
        return {200, placesBody({"Lisbon", "Lisboa"}), 0};
    }

    size_t forecasts() const { return server.count(QStringLiteral("/v1/forecast")); }
    size_t searches() const { return server.count(QStringLiteral("/v1/search")); }
    // Waits for the forecast count to reach n and the service to settle.
    bool waitForForecasts(size_t n) {
        // The count is a total since the fixture was set up, so n must include earlier forecasts.
        // The server can count a request before the service has taken in the reply, hence the
        // check on isLoading. False after ten seconds.
        return QTest::qWaitFor([&] { return forecasts() >= n && !weather->isLoading(); }, 10000);
    }
    void enableWidget() { prefs.setHomeWidgets({HomeWidget::media, HomeWidget::weather}); }
    // Moves only the clock the service reads; no real time passes.
    void advance(double seconds) { clock = clock.adding(seconds); }
};

}  // namespace brimlet::test
