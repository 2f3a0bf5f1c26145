/*
 * Converts a weather report to and from JSON, and loads and saves it through the data store. The
 * report's coding covers the outer fields and relies on the codings of Current, Hour and Day for
 * the nested ones. Each encoder and its decoder share key names, which is what lets a saved report
 * be read back. Saving and loading name the same file constant, so a load looks where the last
 * save wrote.
 */
#include "core/weather/WeatherReport.h"

#include "core/storage/BrimletDataStore.h"

namespace brimlet {

// Returns a copy of the first day, so the result does not depend on the report staying alive. The
// empty check must come first, because front() on an empty vector is undefined.
std::optional<WeatherReport::Day> WeatherReport::today() const {
    if (days.empty()) return std::nullopt;
    return days.front();
}

JSONValue JSONCoding<WeatherReport::Current>::encode(const WeatherReport::Current& c) {
    return JSONObjectWriter()
        .set("temperature", c.temperature)
        .set("feelsLike", c.feelsLike)
        .set("code", c.code)
        .set("isDay", c.isDay)
        .set("windSpeed", c.windSpeed)
        .set("humidity", c.humidity)
        .build();
}

// Feels-like, wind speed and humidity may be absent; temperature, code and the day flag are
// required.
std::expected<WeatherReport::Current, std::string> JSONCoding<WeatherReport::Current>::decode(JSONView v) {
    JSONObjectReader r(v);
    WeatherReport::Current c;
    c.temperature = r.required<double>("temperature");
    c.feelsLike = r.optional<double>("feelsLike");
    c.code = r.required<int64_t>("code");
    c.isDay = r.required<bool>("isDay");
    c.windSpeed = r.optional<double>("windSpeed");
    c.humidity = r.optional<double>("humidity");
    return r.finish(std::move(c));
}

JSONValue JSONCoding<WeatherReport::Hour>::encode(const WeatherReport::Hour& h) {
    return JSONObjectWriter()
        .set("time", h.time)
        .set("temperature", h.temperature)
        .set("code", h.code)
        .set("precipitationChance", h.precipitationChance)
        .build();
}

// Only the precipitation chance may be missing from an hour.
std::expected<WeatherReport::Hour, std::string> JSONCoding<WeatherReport::Hour>::decode(JSONView v) {
    JSONObjectReader r(v);
    WeatherReport::Hour h;
    h.time = r.required<Date>("time");
    h.temperature = r.required<double>("temperature");
    h.code = r.required<int64_t>("code");
    h.precipitationChance = r.optional<int64_t>("precipitationChance");
    return r.finish(std::move(h));
}

JSONValue JSONCoding<WeatherReport::Day>::encode(const WeatherReport::Day& d) {
    return JSONObjectWriter()
        .set("date", d.date)
        .set("code", d.code)
        .set("high", d.high)
        .set("low", d.low)
        .set("precipitationChance", d.precipitationChance)
        .set("sunrise", d.sunrise)
        .set("sunset", d.sunset)
        .build();
}

// Sunrise, sunset and precipitation chance are optional, so a day without them still decodes;
// date, code, high and low are required.
std::expected<WeatherReport::Day, std::string> JSONCoding<WeatherReport::Day>::decode(JSONView v) {
    JSONObjectReader r(v);
    WeatherReport::Day d;
    d.date = r.required<Date>("date");
    d.code = r.required<int64_t>("code");
    d.high = r.required<double>("high");
    d.low = r.required<double>("low");
    d.precipitationChance = r.optional<int64_t>("precipitationChance");
    d.sunrise = r.optional<Date>("sunrise");
    d.sunset = r.optional<Date>("sunset");
    return r.finish(std::move(d));
}

JSONValue JSONCoding<WeatherReport>::encode(const WeatherReport& report) {
    return JSONObjectWriter()
        .set("place", report.place)
        .set("unit", report.unit)
        .set("fetchedAt", report.fetchedAt)
        .set("current", report.current)
        .set("hours", report.hours)
        .set("days", report.days)
        .build();
}

// The place name alone is optional here. Making a newly added field required would stop reports
// saved without it from decoding.
std::expected<WeatherReport, std::string> JSONCoding<WeatherReport>::decode(JSONView v) {
    JSONObjectReader r(v);
    WeatherReport report;
    report.place = r.optional<std::string>("place");
    report.unit = r.required<TemperatureUnit>("unit");
    report.fetchedAt = r.required<Date>("fetchedAt");
    report.current = r.required<WeatherReport::Current>("current");
    report.hours = r.required<std::vector<WeatherReport::Hour>>("hours");
    report.days = r.required<std::vector<WeatherReport::Day>>("days");
    return r.finish(std::move(report));
}

// Yields an empty optional rather than an error text, so callers must handle having no report.
std::optional<WeatherReport> BrimletDataStore::loadWeather() const {
    return files_.load<WeatherReport>(BrimletFile::weather);
}

// Unlike loading, saving returns the store's error for the caller to handle.
std::expected<void, BrimletDataStore::Error> BrimletDataStore::saveWeather(const WeatherReport& report) const {
    return files_.save(report, BrimletFile::weather);
}

}  // namespace brimlet
