// The forecast and place parsers: any answer parses or fails cleanly, and
// what parses survives the data file's coding unchanged.
#include "FuzzSupport.h"
#include "core/storage/JSONCoding.h"
#include "core/weather/OpenMeteo.h"
#include "core/weather/WeatherReport.h"

using namespace brimlet;

// A place goes through the JSON value alone, while a forecast also goes through printed text, as
// it would in the data file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::bytes(data, size);
    // The low bits of the first byte choose the run: 1 parses places, otherwise 2 picks Fahrenheit
    // and 4 names a place, so 6 is a named forecast in Fahrenheit.
    uint8_t choice = fuzz::takeByte(input);
    if (choice & 1) {
        auto places = OpenMeteo::parsePlaces(input);
        if (!places) return 0;
        for (const auto& place : *places) {
            auto back = fromJSON<WeatherPlace>(toJSON(place));
            fuzz::fuzzCheck(back && *back == place, "a place survives its coding", toJSON(place).jsonString());
        }
        return 0;
    }
    auto unit = (choice & 2) ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius;
    std::optional<std::string> place;
    if (choice & 4) place = "Berlin";
    // A fixed time, not the clock's, so a failing input fails again when replayed.
    auto report = OpenMeteo::parseForecast(input, place, unit, Date::fromSecondsSince1970(1766102400.5), 12);
    if (!report) return 0;
    auto json = toJSON(*report);
    auto back = fromJSON<WeatherReport>(JSONValue::parse(json.jsonString()).value_or(JSONValue()));
    fuzz::fuzzCheck(back && *back == *report, "a forecast survives the data file's coding", json.jsonString());
    return 0;
}
