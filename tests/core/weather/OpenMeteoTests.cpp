/*
 * Exercises how OpenMeteo builds request addresses and reads answers, with no network: addresses
 * are compared as text and every answer is a JSON body written into the test. Request tests split
 * the address with queryItems and compare the values while still percent-encoded. Forecast tests
 * pass the present moment in as an argument, which makes the hour cutoff repeatable, and compare
 * either report values or the detail of the error. Expected instants are written in UTC and go
 * through at(), so a local time in a body must first be shifted by that body's UTC offset to
 * match.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <ctime>

#include "core/settings/DefaultsStore.h"
#include "core/storage/BrimletDateCoding.h"
#include "core/weather/OpenMeteo.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

// The text must be a date the coder can read, because the optional is dereferenced without a
// check.
Date at(const char* iso) {
    return *BrimletDateCoding::date(iso);
}

// Splits the part after the first '?' into name and value pairs, keeping order and duplicates so
// tests can index by position. Nothing is percent-decoded: "a=1&b" gives {"a","1"} and {"b",""}.
std::vector<std::pair<std::string, std::string>> queryItems(const std::string& url) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t q = url.find('?');
    if (q == std::string::npos) return out;
    std::string query = url.substr(q + 1);
    size_t start = 0;
    // The comparison includes the end so that a trailing '&' still yields its empty item. After
    // the last item start is size + 1, which ends the loop.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string item = query.substr(start, end - start);
        size_t eq = item.find('=');
        // With no '=' eq is npos, and substr(0, npos) then takes the whole item as the name.
        out.emplace_back(item.substr(0, eq), eq == std::string::npos ? "" : item.substr(eq + 1));
        start = end + 1;
    }
    return out;
}

TEST(OpenMeteoRequest, ForecastAddressHoldsTheEightItemsInOrder) {
    std::string url = OpenMeteo::forecastURL(38.7223, -9.1393, TemperatureUnit::celsius);
    EXPECT_TRUE(url.starts_with("https://api.open-meteo.com/v1/forecast?")) << url;
    // The vector comparison fixes order as well as content. The coordinates show the rounding:
    // 38.7223 becomes 38.72 and -9.1393 becomes -9.14.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"latitude", "38.72"},
        {"longitude", "-9.14"},
        {"current", "temperature_2m,apparent_temperature,is_day,weather_code,wind_speed_10m,relative_humidity_2m"},
        {"hourly", "temperature_2m,weather_code,precipitation_probability"},
        {"daily", "weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max,sunrise,sunset"},
        {"timezone", "auto"},
        {"forecast_days", "6"},
        {"temperature_unit", "celsius"},
    };
    EXPECT_EQ(queryItems(url), expected);
    // back() finds the unit only because temperature_unit is the last item.
    EXPECT_EQ(queryItems(OpenMeteo::forecastURL(0, 0, TemperatureUnit::fahrenheit)).back().second, "fahrenheit");
}

TEST(OpenMeteoRequest, CoordinatesHaveExactlyTwoDecimals) {
    struct Case {
        double value;
        std::string text;
    };
    // Values are rounded, not cut: 179.999 carries over to 180.00. The sign survives rounding to
    // zero, so -0.004 gives "-0.00". The builder does no range check either, since 179.999 is
    // passed here as a latitude.
    const Case cases[] = {{0, "0.00"},         {-0.004, "-0.00"},    {51.5, "51.50"}, {-33.8688, "-33.87"},
                          {179.999, "180.00"}, {12.345678, "12.35"}, {-90, "-90.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(queryItems(OpenMeteo::forecastURL(c.value, 0, TemperatureUnit::celsius))[0].second, c.text);
}

// The user's locale may write a decimal comma; the address never does.
TEST(OpenMeteoRequest, CoordinatesIgnoreTheProcessLocale) {
    // The locale is compiled into the temporary directory, so the test does not depend on which
    // locales the machine has installed.
    test::TempDir dir;
    auto made = test::runProcess("/usr/bin/localedef", {"-i", "de_DE", "-f", "UTF-8", (dir / "de_DE.UTF-8").string()});
    // localedef exits with 1 when it wrote the locale but had warnings, so only other non-zero
    // codes mean there is nothing to load.
    if (made.status != 0 && made.status != 1) GTEST_SKIP() << "cannot build a German locale: " << made.err;
    // LOCPATH must be set before setlocale, which searches that directory for the name.
    test::ScopedEnv locpath("LOCPATH", dir.path().string());
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "German locale unavailable";
    char printed[32];
    // A control value: printf formatting follows the locale, so this text shows whether the
    // decimal comma was active while the addresses were built.
    std::snprintf(printed, sizeof printed, "%.2f", 38.7223);
    std::string url = OpenMeteo::forecastURL(38.7223, -9.1393, TemperatureUnit::celsius);
    std::string search = OpenMeteo::searchURL("Köln", 1000);
    // The locale belongs to the whole process, so it is put back before the first assertion. A
    // failing ASSERT returns at once and would otherwise leave later tests running with decimal
    // commas.
    std::setlocale(LC_ALL, "C");
    ASSERT_STREQ(printed, "38,72");  // the locale really was in force
    EXPECT_EQ(queryItems(url)[0].second, "38.72");
    EXPECT_EQ(queryItems(url)[1].second, "-9.14");
    // A count of 1000 is large enough to reveal digit grouping, which German conventions would
    // write as "1.000".
    EXPECT_EQ(queryItems(search)[1].second, "1000");
}

TEST(OpenMeteoRequest, SearchAddressEncodesTheText) {
    // The text mixes characters that would break a query if left raw. The space must become %20
    // rather than '+', the literal '+' becomes %2B, and "ã" is encoded as its two UTF-8 bytes, C3
    // and A3.
    std::string url = OpenMeteo::searchURL("São Paulo & co=1+2/#", 8);
    EXPECT_EQ(url,
              "https://geocoding-api.open-meteo.com/v1/search?name=S%C3%A3o%20Paulo%20%26%20co%3D1%2B2%2F%23"
              "&count=8&language=en&format=json");
}

TEST(OpenMeteoRequest, HostsComeFromTheSettings) {
    test::TempDir dir;
    JSONDefaultsStore defaults(dir / "app.brimletbrimlet.json");
    // Nothing has been stored yet, so both hosts must equal those of a default-constructed
    // Endpoints.
    EXPECT_EQ(OpenMeteo::Endpoints::fromDefaults(defaults), OpenMeteo::Endpoints{});

    // The trailing slash has to be dropped on reading, because the paths appended later start with
    // their own: keeping it would give "8080//v1/forecast".
    defaults.set(OpenMeteo::Endpoints::forecastKey, "http://127.0.0.1:8080/");
    defaults.set(OpenMeteo::Endpoints::geocodingKey, "https://geo.example.org");
    auto endpoints = OpenMeteo::Endpoints::fromDefaults(defaults);
    EXPECT_EQ(endpoints.forecast, "http://127.0.0.1:8080");
    EXPECT_EQ(endpoints.geocoding, "https://geo.example.org");
    EXPECT_TRUE(OpenMeteo::forecastURL(1, 2, TemperatureUnit::celsius, endpoints)
                    .starts_with("http://127.0.0.1:8080/v1/forecast?latitude=1.00&"));
    EXPECT_TRUE(OpenMeteo::searchURL("x", 8, endpoints).starts_with("https://geo.example.org/v1/search?name=x&"));

    // Unusable values keep the public hosts.
    for (JSONValue bad : {JSONValue("http://weather.example.org"), JSONValue("ftp://127.0.0.1"), JSONValue(42),
                          JSONValue("https://host/path?x"), JSONValue("https://user@host"), JSONValue("https://"),
                          JSONValue("http://127.0.0.1.evil.example"), JSONValue("https://host:99999")}) {
        defaults.set(OpenMeteo::Endpoints::forecastKey, bad);
        EXPECT_EQ(OpenMeteo::Endpoints::fromDefaults(defaults).forecast, OpenMeteo::Endpoints::publicForecast)
            << bad.jsonString();
    }
    // Plain http is accepted for loopback names and addresses, with IPv6 in brackets, while https
    // also takes an address elsewhere.
    for (std::string_view good : {"http://localhost:1234", "http://[::1]:80", "https://[2001:db8::1]"})
        EXPECT_TRUE(OpenMeteo::Endpoints::isAcceptableHost(good)) << good;
    // The scheme is matched as written, in lower case.
    EXPECT_FALSE(OpenMeteo::Endpoints::isAcceptableHost("HTTPS://x"));
}

TEST(OpenMeteoLocalDate, ReadsTheServiceForms) {
    // The offset is subtracted from the local clock to get UTC, so 14:00 local becomes 13:00Z and
    // a bare date, meaning local midnight, lands at 23:00Z on the day before.
    const int64_t offset = 3600;  // one hour east
    struct Case {
        const char* text;
        // An absent value means the text must be refused.
        std::optional<const char*> expected;
    };
    // Out-of-range parts roll over: 30 February 2024 is 1 March, whose local midnight is 29
    // February 23:00Z, and 24:00 is the next midnight. Seconds are read past and dropped, so
    // 14:00:59 equals 14:00. An empty time after the T counts as midnight, but an hour without
    // minutes is refused, as are numbers too large to hold.
    const Case cases[] = {
        {"2024-06-01", "2024-05-31T23:00:00Z"},
        {"2024-06-01T14:00", "2024-06-01T13:00:00Z"},
        {"2024-06-01T14:00:59", "2024-06-01T13:00:00Z"},
        {"2024-06-01T", "2024-05-31T23:00:00Z"},
        {"2024-06-01T14:05:00TZ", "2024-06-01T13:05:00Z"},
        {"2024-13-01", "2024-12-31T23:00:00Z"},  // lenient: month 13 is next January
        {"2024-02-30", "2024-02-29T23:00:00Z"},
        {"2024-06-01T24:00", "2024-06-01T23:00:00Z"},
        {"2024-06-01T14", std::nullopt},
        {"14:00", std::nullopt},
        {"2024-06", std::nullopt},
        {"", std::nullopt},
        {"T", std::nullopt},
        {"2024-06-0x", std::nullopt},
        {"99999999999-01-01", std::nullopt},
        {"2024-06-99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        auto date = OpenMeteo::localDate(c.text, offset);
        if (c.expected) {
            // Must stop the test here on failure, since the next line dereferences the date.
            ASSERT_TRUE(date) << c.text;
            EXPECT_EQ(BrimletDateCoding::string(*date), BrimletDateCoding::string(at(*c.expected))) << c.text;
        } else {
            EXPECT_FALSE(date) << c.text;
        }
    }
}

// The limit is inclusive: 64800 seconds is exactly 18 hours and is kept, while 90000 is 25 hours
// and becomes 0. Fractions are cut toward zero, so -3600.9 gives -3600. NaN and -1e300 have to be
// caught before conversion, because casting such a double to an integer is undefined.
TEST(OpenMeteoLocalDate, OffsetsOutsideEighteenHoursFallBackToUTC) {
    EXPECT_EQ(OpenMeteo::utcOffset(19800), 19800);
    EXPECT_EQ(OpenMeteo::utcOffset(-3600.9), -3600);
    EXPECT_EQ(OpenMeteo::utcOffset(std::nullopt), 0);
    EXPECT_EQ(OpenMeteo::utcOffset(64800), 64800);
    EXPECT_EQ(OpenMeteo::utcOffset(90000), 0);
    EXPECT_EQ(OpenMeteo::utcOffset(-1e300), 0);
    EXPECT_EQ(OpenMeteo::utcOffset(NAN), 0);
}

// A recorded-style answer: 10:00 to 13:00 local at UTC+5:30, two days.
const char* kGoodForecast = R"({
  "latitude": 19.07, "longitude": 72.87, "utc_offset_seconds": 19800, "timezone": "Asia/Kolkata",
  "current": {"time": "2024-06-01T10:30", "temperature_2m": 31.4, "apparent_temperature": 36.2, "is_day": 1,
              "weather_code": 3.9, "wind_speed_10m": 14.3, "relative_humidity_2m": 70},
  "hourly": {"time": ["2024-06-01T09:00", "2024-06-01T10:00", "2024-06-01T11:00", "2024-06-01T12:00", "2024-06-01T13:00"],
             "temperature_2m": [30.1, 31.0, null, 32.5, 33],
             "weather_code": [1, 2, 3, 61, 63],
             "precipitation_probability": [5, 12.5, 20, 12.4]},
  "daily": {"time": ["2024-06-01", "2024-06-02", "2024-06-03"],
            "weather_code": [3, 61, 2],
            "temperature_2m_max": [34, 30.5, 31],
            "temperature_2m_min": [27, null, 26],
            "precipitation_probability_max": [40, 80, -12.5],
            "sunrise": [null, "2024-06-02T06:00", "2024-06-03T06:01"],
            "sunset": ["2024-06-01T19:14", "2024-06-02T19:15", "x"]}
})";

TEST(OpenMeteoForecast, ParsesAGoodAnswer) {
    Date now = at("2024-06-01T05:00:00Z");  // 10:30 local
    auto report = OpenMeteo::parseForecast(kGoodForecast, "Mumbai", TemperatureUnit::celsius, now, 12);
    ASSERT_TRUE(report) << report.error().description();
    EXPECT_EQ(report->place, "Mumbai");
    EXPECT_EQ(report->unit, TemperatureUnit::celsius);
    EXPECT_EQ(report->fetchedAt, now);
    // The code 3.9 is cut to 3, unlike precipitation chances, which are rounded.
    EXPECT_EQ(report->current, (WeatherReport::Current{31.4, 36.2, 3, true, 14.3, 70}));

    // 09:00 is before the cutoff, 11:00 has no temperature; 10:00 comes first.
    ASSERT_EQ(report->hours.size(), 3u);
    // 10:00 at UTC+5:30 is 04:30Z. Its chance of 12.5 rounds away from zero to 13, and 12.4 in the
    // next entry goes down to 12.
    EXPECT_EQ(report->hours[0], (WeatherReport::Hour{at("2024-06-01T04:30:00Z"), 31.0, 2, 13}));
    EXPECT_EQ(report->hours[1], (WeatherReport::Hour{at("2024-06-01T06:30:00Z"), 32.5, 61, 12}));
    // The chance list has four entries for five times. The last hour is still kept, because only
    // temperature and code are required, and its chance is absent.
    EXPECT_EQ(report->hours[2], (WeatherReport::Hour{at("2024-06-01T07:30:00Z"), 33, 63, std::nullopt}));

    // The day with a null low is left out; a missing sunrise leaves only that field absent.
    ASSERT_EQ(report->days.size(), 2u);
    // The day starts at local midnight, which is 18:30Z on 31 May, and sunset at 19:14 local is
    // 13:44Z.
    EXPECT_EQ(report->days[0], (WeatherReport::Day{at("2024-05-31T18:30:00Z"), 3, 34, 27, 40, std::nullopt,
                                                   at("2024-06-01T13:44:00Z")}));
    // Days are matched by index across the lists, so leaving out the second must not shift the
    // third's values. Its chance of -12.5 rounds away from zero to -13, and the sunset "x" cannot
    // be read and is absent.
    EXPECT_EQ(report->days[1], (WeatherReport::Day{at("2024-06-02T18:30:00Z"), 2, 31, 26, -13,
                                                   at("2024-06-03T00:31:00Z"), std::nullopt}));
}

// An hour is kept only if it starts later than now minus 3600 seconds. At 10:00:00 the 09:00 entry
// sits exactly on the limit and is dropped; one second earlier the limit is 08:59:59 and it stays.
// The body gives no offset, so its times are UTC.
TEST(OpenMeteoForecast, CutoffIsStrictlyAnHourBeforeNow) {
    const char* body = R"({"current": {"temperature_2m": 1, "weather_code": 0},
        "hourly": {"time": ["2024-06-01T09:00", "2024-06-01T10:00"], "temperature_2m": [1, 2], "weather_code": [0, 0]}})";
    auto atTen = OpenMeteo::parseForecast(body, std::nullopt, TemperatureUnit::celsius, at("2024-06-01T10:00:00Z"), 12);
    ASSERT_TRUE(atTen);
    ASSERT_EQ(atTen->hours.size(), 1u);
    EXPECT_EQ(atTen->hours[0].time, at("2024-06-01T10:00:00Z"));
    auto justBefore =
        OpenMeteo::parseForecast(body, std::nullopt, TemperatureUnit::celsius, at("2024-06-01T09:59:59Z"), 12);
    EXPECT_EQ(justBefore->hours.size(), 2u);
}

TEST(OpenMeteoForecast, HourCountBoundsTheList) {
    std::string times, temps, codes;
    // Builds six days of 24 hours, 1 to 6 June. Each temperature equals its index, so a value in
    // the result tells which hour it came from.
    for (int i = 0; i < 144; ++i) {
        char t[32];
        std::snprintf(t, sizeof t, "\"2024-06-%02dT%02d:00\"", 1 + i / 24, i % 24);
        times += (i ? "," : "") + std::string(t);
        temps += (i ? "," : "") + (i == 1 ? std::string("null") : std::to_string(i));
        codes += (i ? ",0" : "0");
    }
    std::string body = R"({"current": {"temperature_2m": 1, "weather_code": 0}, "hourly": {"time": [)" + times +
                       "], \"temperature_2m\": [" + temps + "], \"weather_code\": [" + codes + "]}}";
    // At 00:30 the cutoff is 23:30 the evening before, so hour 0 still qualifies and the limit of
    // 12 alone shortens the list.
    auto report =
        OpenMeteo::parseForecast(body, std::nullopt, TemperatureUnit::celsius, at("2024-06-01T00:30:00Z"), 12);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->hours.size(), 12u);
    EXPECT_EQ(report->hours[0].temperature, 0);
    EXPECT_EQ(report->hours[1].temperature, 2);  // the null hour is skipped
    // Skipped hours do not use up the limit: hour 0 and hours 2 to 12 make twelve.
    EXPECT_EQ(report->hours[11].temperature, 12);
    // A requested count of 0 is raised to 1.
    auto one = OpenMeteo::parseForecast(body, std::nullopt, TemperatureUnit::celsius, at("2024-06-01T00:30:00Z"), 0);
    EXPECT_EQ(one->hours.size(), 1u);
}

TEST(OpenMeteoForecast, FailuresCarryTheirDetail) {
    struct Case {
        std::string body;
        std::string detail;
    };
    // A set error flag, whether true, "yes" or 1, makes the reason the detail, with "error"
    // standing in when there is none and a number such as 404 turned into text. Otherwise a
    // missing current entry is reported first. One that is present but lacks a usable temperature
    // or code gives "no temperature", even if it is an array.
    const Case cases[] = {
        {"", "not JSON"},
        {"<html>Bad gateway</html>", "not JSON"},
        {"{\"current\": ", "not JSON"},
        {"[]", "no current weather"},
        {"{}", "no current weather"},
        {"42", "no current weather"},
        {R"({"error": true, "reason": "Latitude must be in range of -90 to 90°."})",
         "Latitude must be in range of -90 to 90°."},
        {R"({"error": "yes"})", "error"},
        {R"({"error": 1, "reason": 404})", "404"},
        {R"({"hourly": {}})", "no current weather"},
        {R"({"current": []})", "no temperature"},
        {R"({"current": {}})", "no temperature"},
        {R"({"current": {"temperature_2m": 20}})", "no temperature"},
        {R"({"current": {"weather_code": 1}})", "no temperature"},
        {R"({"current": {"temperature_2m": "warm", "weather_code": 1}})", "no temperature"},
        {R"({"current": {"temperature_2m": "nan", "weather_code": 1}})", "no temperature"},
        {R"({"current": {"temperature_2m": 20, "weather_code": "1e300"}})", "no temperature"},
        {R"({"current": {"temperature_2m": 20, "weather_code": "-inf"}})", "no temperature"},
    };
    for (const auto& c : cases) {
        auto report = OpenMeteo::parseForecast(c.body, std::nullopt, TemperatureUnit::celsius, Date(), 12);
        ASSERT_FALSE(report) << c.body;
        EXPECT_EQ(report.error(), WeatherError::badResponse(c.detail)) << c.body;
    }
}

TEST(OpenMeteoForecast, PartialAnswersLeaveFieldsAbsent) {
    // Numbers sent as text are accepted, with surrounding spaces ignored, and "error": false is no
    // failure. The hourly value has the wrong shape, which costs the hours but not the report.
    const char* body = R"({"error": false, "utc_offset_seconds": "90000",
        "current": {"temperature_2m": " -3.5 ", "weather_code": "71", "is_day": 0, "humidity": "wet"},
        "hourly": [1, 2], "daily": {"time": ["2024-01-05"], "weather_code": [71], "temperature_2m_max": [1],
                                    "temperature_2m_min": [-4]}})";
    auto report = OpenMeteo::parseForecast(body, std::nullopt, TemperatureUnit::fahrenheit, Date(), 12);
    ASSERT_TRUE(report);
    // The temperature stays -3.5 although fahrenheit was asked for: the unit argument labels the
    // report and converts nothing.
    EXPECT_EQ(report->current, (WeatherReport::Current{-3.5, std::nullopt, 71, false, std::nullopt, std::nullopt}));
    EXPECT_TRUE(report->hours.empty());
    ASSERT_EQ(report->days.size(), 1u);
    EXPECT_EQ(report->days[0].date, at("2024-01-05T00:00:00Z"));  // 25 h is no zone: UTC
    EXPECT_FALSE(report->days[0].precipitationChance);
    EXPECT_FALSE(report->days[0].sunrise);

    // is_day missing or unreadable counts as day.
    auto noFlag = OpenMeteo::parseForecast(R"({"current": {"temperature_2m": 1, "weather_code": 0, "is_day": "x"}})",
                                           std::nullopt, TemperatureUnit::celsius, Date(), 12);
    EXPECT_TRUE(noFlag->current.isDay);
}

// Numbers that cannot be represented are treated as missing, never converted.
TEST(OpenMeteoForecast, NonFiniteAndHugeNumbersAreMissing) {
    // JSON has no literal for NaN or infinity, so they arrive as text. In a required field such a
    // value drops its hour; in an optional one only that field is absent. An infinite offset falls
    // back to UTC.
    const char* body = R"({"utc_offset_seconds": "inf",
        "current": {"temperature_2m": 5, "weather_code": 2, "apparent_temperature": "-inf", "is_day": "nan",
                    "wind_speed_10m": "1e999"},
        "hourly": {"time": ["2024-06-01T10:00", "2024-06-01T11:00", "2024-06-01T12:00"],
                   "temperature_2m": [1, "nan", 3], "weather_code": [1e300, 2, 3],
                   "precipitation_probability": [1, 2, "inf"]},
        "daily": {"time": ["2024-06-01", "2024-06-02"], "weather_code": [1, 2], "temperature_2m_max": [2, 2],
                  "temperature_2m_min": [1, 1], "precipitation_probability_max": [9.3e18, -9.2e18]}})";
    auto report =
        OpenMeteo::parseForecast(body, std::nullopt, TemperatureUnit::celsius, at("2024-06-01T10:00:00Z"), 12);
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->current.feelsLike);
    EXPECT_FALSE(report->current.windSpeed);
    EXPECT_TRUE(report->current.isDay);
    ASSERT_EQ(report->hours.size(), 1u);  // code 1e300 and a NaN temperature skip their hours
    EXPECT_EQ(report->hours[0].time, at("2024-06-01T12:00:00Z"));
    EXPECT_FALSE(report->hours[0].precipitationChance);
    ASSERT_EQ(report->days.size(), 2u);
    EXPECT_FALSE(report->days[0].precipitationChance);
    // The range is that of a signed 64-bit integer, about ±9.22e18: -9.2e18 still fits, while the
    // 9.3e18 of the first day does not.
    EXPECT_EQ(report->days[1].precipitationChance, -9200000000000000000);
}

TEST(OpenMeteoForecast, InvalidUTF8BecomesReplacementCharacters) {
    struct Case {
        const char* reason;
        // Each invalid byte is replaced on its own. 0xFF cannot occur in UTF-8, and 0xC3 needs a
        // continuation byte but meets a space, which must survive. ED 9F BF is U+D7FF, the last
        // code point before the surrogates, and passes unchanged.
        const char* detail;
    } cases[] = {
        {"bad \xFF\xC3 host", "bad \uFFFD\uFFFD host"},
        // After 0xED only 80-9F may follow: A0-BF would encode a surrogate.
        {"s \xED\xA0\x80 e", "s \uFFFD\uFFFD\uFFFD e"},
        {"s \xED\x9F\xBF e", "s \xED\x9F\xBF e"},
    };
    for (const auto& c : cases) {
        // Plain concatenation puts the raw bytes inside the JSON string, so the body as a whole is
        // invalid UTF-8 yet must still parse.
        std::string body = std::string("{\"error\": true, \"reason\": \"") + c.reason + "\"}";
        auto report = OpenMeteo::parseForecast(body, std::nullopt, TemperatureUnit::celsius, Date(), 12);
        ASSERT_FALSE(report);
        EXPECT_EQ(report.error().detail, c.detail) << c.reason;
    }
}

TEST(OpenMeteoPlaces, ParsesResultsInOrderSkippingUnusableOnes) {
    // An entry needs a latitude within ±90 and a longitude within ±180, limits included, so -180
    // stays while 91 and 180.5 go. Coordinates may be text. An empty name does not disqualify an
    // entry, the number 7 becomes the country "7", and country_code does not fill in for a missing
    // country.
    const char* body = R"({"results": [
        {"id": 1, "name": "Lisbon", "latitude": 38.71667, "longitude": -9.13333, "country": "Portugal",
         "admin1": "Lisbon"},
        {"name": "Nowhere", "longitude": 1},
        {"name": "Lisboa", "latitude": "-22.5", "longitude": -43.2, "country_code": "BR"},
        "text", {},
        {"name": "", "latitude": 0, "longitude": 0, "admin1": null, "country": 7},
        {"name": "Off the map", "latitude": 91, "longitude": 0},
        {"name": "Past the date line", "latitude": 0, "longitude": 180.5},
        {"name": "Date line", "latitude": 0, "longitude": -180},
        {"name": "Not a number", "latitude": "nan", "longitude": 0},
        {"name": "Lisbon", "latitude": 44.2, "longitude": -70.1, "admin1": "Maine", "country": "United States"}
    ], "generationtime_ms": 0.5})";
    auto places = OpenMeteo::parsePlaces(body);
    ASSERT_TRUE(places);
    std::vector<WeatherPlace> expected = {
        {"Lisbon", "Lisbon", "Portugal", 38.71667, -9.13333},
        {"Lisboa", std::nullopt, std::nullopt, -22.5, -43.2},
        {"", std::nullopt, "7", 0, 0},
        {"Date line", std::nullopt, std::nullopt, 0, -180},
        {"Lisbon", "Maine", "United States", 44.2, -70.1},
    };
    EXPECT_EQ(*places, expected);
    EXPECT_EQ((*places)[1].displayName(), "Lisboa");
    // The region repeats the name and is shown once.
    EXPECT_EQ((*places)[0].displayName(), "Lisbon, Portugal");
}

// Unlike parseForecast, which fails without current weather, parsePlaces treats any of these valid
// JSON shapes as a search that found nothing.
TEST(OpenMeteoPlaces, EmptyOrOddAnswersGiveNoPlacesAndOnlyNonJSONFails) {
    for (const char* body : {"{}", "[]", "{\"generationtime_ms\": 1}", "{\"results\": []}", "{\"results\": {}}", "3"}) {
        auto places = OpenMeteo::parsePlaces(body);
        ASSERT_TRUE(places) << body;
        EXPECT_TRUE(places->empty()) << body;
    }
    auto bad = OpenMeteo::parsePlaces("not json");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), WeatherError::badResponse("not JSON"));
}

}  // namespace
}  // namespace brimlet
