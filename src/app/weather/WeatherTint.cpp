/*
 * Maps a weather symbol's name to the colour it is painted in, by a linear search of a small fixed
 * table.
 */
#include "app/weather/WeatherTint.h"

#include <array>
#include <utility>

namespace brimlet::WeatherTint {

QColor forSymbol(std::string_view symbolName) {
    // Built on the first call and kept. Names must match in full, so "cloud.rain" misses
    // "cloud.rain.fill" and gets the fallback below. Keep the array size equal to the entries: a
    // larger one adds blank entries with invalid colours.
    static const std::array<std::pair<std::string_view, QColor>, 13> kTints = {{
        {"sun.max.fill", QColor(255, 204, 0)},
        {"moon.stars.fill", QColor(205, 214, 255)},
        {"cloud.sun.fill", QColor(255, 221, 120)},
        {"cloud.moon.fill", QColor(190, 200, 235)},
        {"cloud.fill", QColor(214, 220, 228)},
        {"cloud.fog.fill", QColor(176, 184, 194)},
        {"cloud.drizzle.fill", QColor(120, 200, 255)},
        {"cloud.rain.fill", QColor(90, 180, 255)},
        {"cloud.heavyrain.fill", QColor(64, 150, 255)},
        {"cloud.sleet.fill", QColor(150, 220, 240)},
        {"cloud.snow.fill", QColor(235, 245, 255)},
        {"cloud.sun.rain.fill", QColor(110, 195, 255)},
        {"cloud.bolt.rain.fill", QColor(255, 190, 60)},
    }};
    for (const auto& [name, tint] : kTints)
        if (name == symbolName) return tint;
    return QColor(255, 255, 255, 153);  // the unknown condition, in the secondary white
}

}  // namespace brimlet::WeatherTint
