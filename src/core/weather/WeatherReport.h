#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/storage/Date.h"
#include "core/storage/JSONCoding.h"
#include "core/weather/TemperatureUnit.h"

namespace brimlet {

// One fetched forecast, as shown by the weather widget and kept in weather.json.
struct WeatherReport {
    struct Current {
        double temperature = 0;
        std::optional<double> feelsLike;
        int64_t code = 0;
        bool isDay = true;
        std::optional<double> windSpeed;
        std::optional<double> humidity;

        friend bool operator==(const Current&, const Current&) = default;
    };

    struct Hour {
        Date time;  // start of the hour
        double temperature = 0;
        int64_t code = 0;
        std::optional<int64_t> precipitationChance;  // whole percent

        friend bool operator==(const Hour&, const Hour&) = default;
    };

    struct Day {
        Date date;  // local midnight at the start of the day
        int64_t code = 0;
        double high = 0;
        double low = 0;
        std::optional<int64_t> precipitationChance;
        std::optional<Date> sunrise;
        std::optional<Date> sunset;

        friend bool operator==(const Day&, const Day&) = default;
    };

    std::optional<std::string> place;  // the name shown, not a WeatherPlace
    TemperatureUnit unit = TemperatureUnit::celsius;
    Date fetchedAt;
    Current current;
    std::vector<Hour> hours;  // in time order, the current hour first
    std::vector<Day> days;    // today first

    // The first day, whatever its date.
    std::optional<Day> today() const;

    friend bool operator==(const WeatherReport&, const WeatherReport&) = default;
};

template <>
struct JSONCoding<WeatherReport::Current> {
    static JSONValue encode(const WeatherReport::Current& c);
    static std::expected<WeatherReport::Current, std::string> decode(JSONView v);
};

template <>
struct JSONCoding<WeatherReport::Hour> {
    static JSONValue encode(const WeatherReport::Hour& h);
    static std::expected<WeatherReport::Hour, std::string> decode(JSONView v);
};

template <>
struct JSONCoding<WeatherReport::Day> {
    static JSONValue encode(const WeatherReport::Day& d);
    static std::expected<WeatherReport::Day, std::string> decode(JSONView v);
};

template <>
struct JSONCoding<WeatherReport> {
    static JSONValue encode(const WeatherReport& r);
    static std::expected<WeatherReport, std::string> decode(JSONView v);
};

}  // namespace brimlet
