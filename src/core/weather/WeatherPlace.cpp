/*
 * Builds the one-line label of a place from its non-empty, distinct parts.
 */
#include "core/weather/WeatherPlace.h"

#include <algorithm>
#include <vector>

namespace brimlet {

std::string WeatherPlace::displayName() const {
    std::vector<std::string_view> parts;
    auto take = [&](std::string_view part) {
        if (part.empty()) return;
        // Name "Singapore", no region and country "Singapore" give just "Singapore"; the first
        // occurrence keeps its position.
        if (std::find(parts.begin(), parts.end(), part) != parts.end()) return;
        parts.push_back(part);
    };
    take(name);
    if (region) take(*region);
    if (country) take(*country);

    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += ", ";
        out += parts[i];
    }
    return out;
}

}  // namespace brimlet
