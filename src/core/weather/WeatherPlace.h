/*
 * Describes a place by its names and coordinates, and converts it to and from JSON. The encoder
 * and decoder use the same five keys, so a key changed in one must change in the other. Region and
 * country may be absent, while the name and both coordinates are required when decoding.
 */
#pragma once

#include <optional>
#include <string>

#include "core/storage/JSONCoding.h"

namespace brimlet {

// A place chosen for the forecast.
struct WeatherPlace {
    std::string name;
    std::optional<std::string> region;
    std::optional<std::string> country;
    double latitude = 0;
    double longitude = 0;

    // Name, region and country, leaving out absent, empty and repeated parts
    // (exact comparison), joined with ", ".
    std::string displayName() const;

    // Coordinates are compared exactly, so places differing only in a last digit are unequal.
    friend bool operator==(const WeatherPlace&, const WeatherPlace&) = default;
};

template <>
struct JSONCoding<WeatherPlace> {
    static JSONValue encode(const WeatherPlace& p) {
        return JSONObjectWriter()
            .set("name", p.name)
            .set("region", p.region)
            .set("country", p.country)
            .set("latitude", p.latitude)
            .set("longitude", p.longitude)
            .build();
    }
    // Fields are read without a check after each; finish turns the outcome into the place or an
    // error text.
    static std::expected<WeatherPlace, std::string> decode(JSONView v) {
        JSONObjectReader r(v);
        WeatherPlace p;
        p.name = r.required<std::string>("name");
        p.region = r.optional<std::string>("region");
        p.country = r.optional<std::string>("country");
        p.latitude = r.required<double>("latitude");
        p.longitude = r.required<double>("longitude");
        return r.finish(std::move(p));
    }
};

}  // namespace brimlet
