/*
 * Maps a numeric weather code to a display text and a symbol name through a single switch. Both
 * public functions look the code up with row, so the text and the symbol for a code come from the
 * same entry, and an unlisted code gets the same fallback entry in both. Nothing is kept between
 * calls, and the returned views point at string literals, so they stay valid for the whole run.
 */
#include "core/weather/WeatherCondition.h"

namespace brimlet::WeatherCondition {

namespace {

struct Row {
    std::string_view text;
    std::string_view daySymbol;
    std::string_view nightSymbol;  // empty: the day symbol serves by night too
};

// Codes that share a label share an entry: 51, 53 and 55 give "Drizzle". Negative and unlisted
// codes reach the default, so a Row comes back for any input.
Row row(int64_t code) {
    switch (code) {
        case 0:
            return {"Clear", "sun.max.fill", "moon.stars.fill"};
        case 1:
            return {"Mostly Clear", "cloud.sun.fill", "cloud.moon.fill"};
        case 2:
            return {"Partly Cloudy", "cloud.sun.fill", "cloud.moon.fill"};
        case 3:
            return {"Cloudy", "cloud.fill", {}};
        case 45:
        case 48:
            return {"Fog", "cloud.fog.fill", {}};
        case 51:
        case 53:
        case 55:
            return {"Drizzle", "cloud.drizzle.fill", {}};
        case 56:
        case 57:
            return {"Freezing Drizzle", "cloud.drizzle.fill", {}};
        case 61:
            return {"Light Rain", "cloud.rain.fill", {}};
        case 63:
            return {"Rain", "cloud.rain.fill", {}};
        case 65:
            return {"Heavy Rain", "cloud.heavyrain.fill", {}};
        case 66:
        case 67:
            return {"Freezing Rain", "cloud.sleet.fill", {}};
        case 71:
            return {"Light Snow", "cloud.snow.fill", {}};
        case 73:
            return {"Snow", "cloud.snow.fill", {}};
        case 75:
            return {"Heavy Snow", "cloud.snow.fill", {}};
        case 77:
            return {"Snow Grains", "cloud.snow.fill", {}};
        case 80:
        case 81:
            return {"Showers", "cloud.sun.rain.fill", "cloud.rain.fill"};
        case 82:
            return {"Heavy Showers", "cloud.heavyrain.fill", {}};
        case 85:
        case 86:
            return {"Snow Showers", "cloud.snow.fill", {}};
        case 95:
            return {"Thunderstorm", "cloud.bolt.rain.fill", {}};
        case 96:
        case 99:
            return {"Thunderstorm with Hail", "cloud.bolt.rain.fill", {}};
        default:
            return {"Unknown", "questionmark.circle", {}};
    }
}

}  // namespace

std::string_view describe(int64_t code) {
    return row(code).text;
}

std::string_view symbol(int64_t code, bool isDay) {
    Row r = row(code);
    // Code 0 at night gives "moon.stars.fill"; code 3 has an empty night symbol, so it falls
    // through to "cloud.fill".
    if (!isDay && !r.nightSymbol.empty()) return r.nightSymbol;
    return r.daySymbol;
}

}  // namespace brimlet::WeatherCondition
