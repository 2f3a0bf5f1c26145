#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/Date.h"
#include "core/weather/TemperatureUnit.h"
#include "core/weather/WeatherError.h"
#include "core/weather/WeatherPlace.h"
#include "core/weather/WeatherReport.h"

namespace brimlet {

class DefaultsStore;

// Request addresses and answer parsers of the Open-Meteo forecast and
// geocoding services. No networking and no state: the weather service sends
// the requests and hands the bodies here.
namespace OpenMeteo {

// Where the two endpoints live: a scheme and host (with an optional port),
// no path. HTTPS, or plain HTTP to the loopback address for tests.
struct Endpoints {
    static constexpr std::string_view publicForecast = "https://api.open-meteo.com";
    static constexpr std::string_view publicGeocoding = "https://geocoding-api.open-meteo.com";
    // Standard-domain keys that override the public hosts.
    static constexpr std::string_view forecastKey = "weather.forecastHost";
    static constexpr std::string_view geocodingKey = "weather.geocodingHost";

    std::string forecast{publicForecast};
    std::string geocoding{publicGeocoding};

    // The hosts from the settings; a value that is not an acceptable host
    // address keeps the public one.
    static Endpoints fromDefaults(const DefaultsStore& defaults);
    // An https:// address, or http:// to localhost, 127.x.x.x or [::1];
    // with no path, query, fragment or user part.
    static bool isAcceptableHost(std::string_view address);

    friend bool operator==(const Endpoints&, const Endpoints&) = default;
};

inline constexpr std::string_view forecastPath = "/v1/forecast";
inline constexpr std::string_view searchPath = "/v1/search";

// Coordinates go out with two decimals (about a kilometre), in the C locale.
std::string forecastURL(double latitude, double longitude, TemperatureUnit unit, const Endpoints& endpoints = {});
std::string searchURL(std::string_view text, int64_t count, const Endpoints& endpoints = {});

// A query component percent-encoded; unreserved characters and "," go out as they are.
std::string percentEncodeQueryValue(std::string_view text);

std::expected<WeatherReport, WeatherError> parseForecast(std::string_view body, std::optional<std::string> place,
                                                         TemperatureUnit unit, Date now, int hourCount);
std::expected<std::vector<WeatherPlace>, WeatherError> parsePlaces(std::string_view body);

// "2024-06-01T14:00" or "2024-06-01" at a fixed offset east of UTC; seconds
// and anything after them are ignored. Out-of-range fields carry over as on
// a lenient calendar (month 13 is January of the next year).
std::optional<Date> localDate(std::string_view text, int64_t utcOffsetSeconds);

// The zone of an answer's "utc_offset_seconds": cut toward zero; 0 (UTC)
// when missing, not finite or more than 18 hours either way.
int64_t utcOffset(std::optional<double> seconds);

}  // namespace OpenMeteo

}  // namespace brimlet
