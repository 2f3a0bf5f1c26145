#pragma once

#include <string>

namespace brimlet {

// The weather feature's one error: an answer that could not be used.
struct WeatherError {
    std::string detail;

    static WeatherError badResponse(std::string detail) { return WeatherError{std::move(detail)}; }

    std::string description() const { return "The weather service sent something unexpected (" + detail + ")."; }

    friend bool operator==(const WeatherError&, const WeatherError&) = default;
};

}  // namespace brimlet
