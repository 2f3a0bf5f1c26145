/*
 * Checks the weather values themselves: their display texts, the lookup by weather code, and the
 * saved report file. The storage tests build a report with sampleReport, write it through
 * BrimletDataStore into a temporary directory, and then inspect or alter weather.json as text
 * before loading it again. The remaining tests are tables of inputs and expected texts.
 */
#include <gtest/gtest.h>

#include "core/storage/BrimletDataStore.h"
#include "core/storage/BrimletDateCoding.h"
#include "core/weather/WeatherCondition.h"
#include "core/weather/WeatherError.h"
#include "core/weather/WeatherFormat.h"
#include "core/weather/WeatherPlace.h"
#include "core/weather/WeatherReport.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

// Dereferences the result unchecked, so the text must be a readable date.
Date at(const char* iso) {
    return *BrimletDateCoding::date(iso);
}

// Fills the first hour and day completely and leaves optional values out of the second, so one
// report covers both ways of writing a field. Several expectations below depend on these exact
// values.
WeatherReport sampleReport() {
    WeatherReport report;
    report.place = "Lisbon";
    report.unit = TemperatureUnit::fahrenheit;
    // The quarter second is there to show that saving keeps milliseconds; a coder that wrote whole
    // seconds would fail the round trip.
    report.fetchedAt = at("2024-06-01T10:30:00.250Z");
    report.current = {21.5, 20.25, 2, false, 12.5, 63};
    report.hours = {{at("2024-06-01T10:00:00Z"), 21.5, 2, 10}, {at("2024-06-01T11:00:00Z"), 22, 3, std::nullopt}};
    report.days = {
        {at("2024-06-01T00:00:00Z"), 2, 25.5, 15, 40, at("2024-06-01T05:12:00Z"), at("2024-06-01T20:05:00Z")},
        {at("2024-06-02T00:00:00Z"), 61, 19, 12, std::nullopt, std::nullopt, std::nullopt}};
    return report;
}

TEST(WeatherPlace, DisplayNameLeavesOutEmptyAbsentAndRepeatedParts) {
    struct Case {
        WeatherPlace place;
        std::string expected;
    };
    // A part is dropped only if it is empty or exactly equals an earlier one. "lisbon" differs
    // from "Lisbon" in case and stays, and a single space counts as text. In "A", " ", "A" the
    // last part repeats the first rather than its neighbour and is still left out, giving "A", a
    // comma and two spaces.
    const Case cases[] = {
        {{"Lisbon", "Lisbon", "Portugal", 38.72, -9.14}, "Lisbon, Portugal"},
        {{"Lisbon", "", std::nullopt, 0, 0}, "Lisbon"},
        {{"Lisbon", "lisbon", std::nullopt, 0, 0}, "Lisbon, lisbon"},
        {{"Porto", std::nullopt, "Portugal", 0, 0}, "Porto, Portugal"},
        {{"Paris", "Île-de-France", "France", 0, 0}, "Paris, Île-de-France, France"},
        {{"A", " ", "A", 0, 0}, "A,  "},
        {{"", "", std::nullopt, 0, 0}, ""},
        {{"", "Region", "Region", 0, 0}, "Region"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.place.displayName(), c.expected) << c.expected;
}

TEST(WeatherReport, TodayIsTheFirstDayWhateverItsDate) {
    WeatherReport report = sampleReport();
    ASSERT_TRUE(report.today());
    EXPECT_EQ(report.today()->code, 2);
    // With no days left today() must come back empty instead of reading the front of an empty
    // list.
    report.days.clear();
    EXPECT_FALSE(report.today());
}

TEST(WeatherReport, FileRoundTripsAndLeavesAbsentValuesOut) {
    test::TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    WeatherReport report = sampleReport();
    // Place and feelsLike are cleared before saving, because the sample sets both and the absence
    // of their keys is what the text search checks.
    report.place.reset();
    report.current.feelsLike.reset();
    ASSERT_TRUE(store.saveWeather(report));

    std::string text = test::readFile(dir / "weather.json");
    EXPECT_EQ(text.find("\"place\""), std::string::npos);
    EXPECT_EQ(text.find("feelsLike"), std::string::npos);
    EXPECT_EQ(text.find("null"), std::string::npos);
    EXPECT_NE(text.find("\"unit\" : \"fahrenheit\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"fetchedAt\" : \"2024-06-01T10:30:00.250Z\""), std::string::npos) << text;
    // The second hour and day have no chance, sunrise or sunset: one of each is written.
    auto count = [&](std::string_view key) {
        size_t n = 0;
        // Resuming one character after each hit finds every occurrence and ends when find returns
        // npos.
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) ++n;
        return n;
    };
    // Hours and days share this key: one chance of 10 in the first hour and one of 40 in the first
    // day make two.
    EXPECT_EQ(count("\"precipitationChance\""), 2u);
    EXPECT_EQ(count("\"sunrise\""), 1u);

    auto loaded = store.loadWeather();
    ASSERT_TRUE(loaded);
    // Equality covers the whole report, so a value lost or changed on either the way out or the
    // way in shows up here.
    EXPECT_EQ(*loaded, report);
    EXPECT_FALSE(loaded->place);
}

TEST(WeatherReport, UnreadableFilesGiveNoReport) {
    test::TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    EXPECT_FALSE(store.loadWeather());  // missing

    ASSERT_TRUE(store.saveWeather(sampleReport()));
    const std::string good = test::readFile(dir / "weather.json");
    // Changes the first match in a fresh copy of the good file, so each bad text has a single
    // fault. The pattern must match the writer's spacing, with a blank on both sides of the colon;
    // if it is not found, replace throws on the npos position.
    auto replaced = [&](std::string_view from, std::string_view to) {
        std::string text = good;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Loading is stricter than reading the service's answers. There a code of 3.9 is cut to 3 and
    // is_day may be 0 or 1; here 2.5 and 0 reject the whole file, as do an unknown unit, an
    // unreadable date and a null in the required low.
    const std::string bad[] = {
        "",
        replaced("\"fahrenheit\"", "\"kelvin\""),
        replaced("\"isDay\" : false", "\"isDay\" : 0"),
        replaced("\"code\" : 2,", "\"code\" : 2.5,"),
        replaced("\"fetchedAt\" : \"2024-06-01T10:30:00.250Z\"", "\"fetchedAt\" : \"yesterday\""),
        replaced("\"low\" : 15", "\"low\" : null"),
    };
    for (const auto& text : bad) {
        test::writeFile(dir / "weather.json", text);
        EXPECT_FALSE(store.loadWeather()) << text;
    }
    // Unknown keys are ignored.
    test::writeFile(dir / "weather.json", replaced("\"unit\"", "\"extra\" : [1], \"unit\""));
    EXPECT_EQ(store.loadWeather(), sampleReport());
}

TEST(WeatherCondition, TableTextsAndSymbols) {
    struct Case {
        int64_t code;
        bool isDay;
        std::string_view text;
        std::string_view symbol;
    };
    // The day flag changes the symbol but not the text, and only for some codes: 81 shows a sun by
    // day and plain rain at night, while 82 looks the same at both times. Codes between known
    // ones, such as 4, and extremes such as INT64_MIN must fall through to Unknown.
    const Case cases[] = {
        {0, true, "Clear", "sun.max.fill"},
        {0, false, "Clear", "moon.stars.fill"},
        {1, false, "Mostly Clear", "cloud.moon.fill"},
        {2, true, "Partly Cloudy", "cloud.sun.fill"},
        {3, false, "Cloudy", "cloud.fill"},
        {48, true, "Fog", "cloud.fog.fill"},
        {55, false, "Drizzle", "cloud.drizzle.fill"},
        {57, true, "Freezing Drizzle", "cloud.drizzle.fill"},
        {61, true, "Light Rain", "cloud.rain.fill"},
        {63, true, "Rain", "cloud.rain.fill"},
        {65, false, "Heavy Rain", "cloud.heavyrain.fill"},
        {66, true, "Freezing Rain", "cloud.sleet.fill"},
        {71, true, "Light Snow", "cloud.snow.fill"},
        {73, true, "Snow", "cloud.snow.fill"},
        {75, true, "Heavy Snow", "cloud.snow.fill"},
        {77, true, "Snow Grains", "cloud.snow.fill"},
        {80, true, "Showers", "cloud.sun.rain.fill"},
        {81, true, "Showers", "cloud.sun.rain.fill"},
        {81, false, "Showers", "cloud.rain.fill"},
        {82, false, "Heavy Showers", "cloud.heavyrain.fill"},
        {82, true, "Heavy Showers", "cloud.heavyrain.fill"},
        {86, false, "Snow Showers", "cloud.snow.fill"},
        {95, true, "Thunderstorm", "cloud.bolt.rain.fill"},
        {96, true, "Thunderstorm with Hail", "cloud.bolt.rain.fill"},
        {99, false, "Thunderstorm with Hail", "cloud.bolt.rain.fill"},
        {4, true, "Unknown", "questionmark.circle"},
        {100, false, "Unknown", "questionmark.circle"},
        {-1, true, "Unknown", "questionmark.circle"},
        {INT64_MIN, true, "Unknown", "questionmark.circle"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WeatherCondition::describe(c.code), c.text) << c.code;
        EXPECT_EQ(WeatherCondition::symbol(c.code, c.isDay), c.symbol) << c.code << " day " << c.isDay;
    }
}

TEST(WeatherFormat, DegreesRoundHalfAwayFromZero) {
    struct Case {
        double value;
        std::string expected;
    };
    // Halves go away from zero, so -21.5 gives -22, and a result of zero drops its sign, so -0.4
    // gives "0°". 1e15 is printed in full without an exponent. NaN, infinity and 1e19, which
    // exceeds a signed 64-bit integer, give dashes.
    const Case cases[] = {
        {0.5, "1°"},    {-0.5, "-1°"},     {0.49, "0°"},
        {21.5, "22°"},  {-21.5, "-22°"},   {-0.4, "0°"},
        {-0.0, "0°"},   {99.99, "100°"},   {1e15, "1000000000000000°"},
        {NAN, "--°"},   {INFINITY, "--°"}, {1e19, "--°"},
        {-1e19, "--°"},
    };
    for (const auto& c : cases) EXPECT_EQ(WeatherFormat::degrees(c.value), c.expected) << c.value;
}

TEST(WeatherError, DescriptionNamesTheDetail) {
    EXPECT_EQ(WeatherError::badResponse("HTTP 503").description(),
              "The weather service sent something unexpected (HTTP 503).");
    // Two errors of the same kind are equal only if their details match, which the parser tests
    // need in order to tell failures apart.
    EXPECT_EQ(WeatherError::badResponse("a"), WeatherError::badResponse("a"));
    EXPECT_NE(WeatherError::badResponse("a"), WeatherError::badResponse("b"));
}

TEST(TemperatureUnit, SymbolsAndRawTexts) {
    EXPECT_EQ(TemperatureUnitInfo::symbol(TemperatureUnit::celsius), "°C");
    EXPECT_EQ(TemperatureUnitInfo::symbol(TemperatureUnit::fahrenheit), "°F");
    // The raw text is the same lower-case word that is saved in weather.json. Matching is
    // case-sensitive, so "Celsius" is refused.
    EXPECT_EQ(enumFromRaw<TemperatureUnit>("fahrenheit"), TemperatureUnit::fahrenheit);
    EXPECT_FALSE(enumFromRaw<TemperatureUnit>("Celsius"));
}

}  // namespace
}  // namespace brimlet
