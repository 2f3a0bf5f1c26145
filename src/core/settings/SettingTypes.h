#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/JSONCoding.h"
#include "core/storage/StringEnum.h"
#include "core/weather/TemperatureUnit.h"

namespace brimlet {

// The panel tabs, in header order.
BRIMLET_STRING_ENUM(BrimletTab, home, tray, calendar, tasks, notes, focus, clipboard, saved, mirror, shortcuts, agents);

namespace BrimletTabInfo {
std::string_view title(BrimletTab tab);
std::string_view symbol(BrimletTab tab);
// Every tab but agents: the default of enabledTabs.
const std::vector<BrimletTab>& defaultEnabled();
// The tabs that existed before saved and agents; only the tab migration uses it.
const std::vector<BrimletTab>& firstReleaseTabs();
}  // namespace BrimletTabInfo

BRIMLET_STRING_ENUM(HomeWidget, media, calendar, weather, mirror, focus, tasks, battery);

BRIMLET_STRING_ENUM(AccentChoice, blue, purple, pink, red, orange, yellow, green, teal, graphite);

struct RGBColor {
    double red = 0, green = 0, blue = 0;
    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

namespace AccentChoiceInfo {
std::string title(AccentChoice accent);  // "Blue"
RGBColor color(AccentChoice accent);     // sRGB, full opacity
}  // namespace AccentChoiceInfo

BRIMLET_STRING_ENUM(PanelSize, compact, regular, large);

BRIMLET_STRING_ENUM(DisplayMode, brimletedOrPrimary, primary, all);

BRIMLET_STRING_ENUM(MediaSource, automatic, mediaRemote, scripting);

BRIMLET_STRING_ENUM(WeatherUnitChoice, automatic, celsius, fahrenheit);

namespace WeatherUnitChoiceInfo {
// automatic follows the measurement system of the current locale, read afresh.
TemperatureUnit unit(WeatherUnitChoice choice);
TemperatureUnit unit(WeatherUnitChoice choice, bool localeUsesUSSystem);
}  // namespace WeatherUnitChoiceInfo

// Modifier keys of a key event, as our key-event sources report them.
namespace KeyModifier {
inline constexpr uint32_t capsLock = 1u << 0;
inline constexpr uint32_t shift = 1u << 1;
inline constexpr uint32_t control = 1u << 2;
inline constexpr uint32_t option = 1u << 3;   // Alt
inline constexpr uint32_t command = 1u << 4;  // Super
inline constexpr uint32_t numericPad = 1u << 5;
inline constexpr uint32_t function = 1u << 6;
}  // namespace KeyModifier

// One global hot key. keyCode is the original platform's virtual key code and
// modifiers its Carbon bits; the hot-key backend translates both.
struct KeyCombo {
    static constexpr uint32_t commandBit = 256;
    static constexpr uint32_t shiftBit = 512;
    static constexpr uint32_t optionBit = 2048;
    static constexpr uint32_t controlBit = 4096;

    uint32_t keyCode = 0;
    uint32_t modifiers = 0;
    std::string key;

    // ⌃ ⌥ ⇧ ⌘ in that order, then the key.
    std::string displayString() const;

    // Our modifier flags to Carbon bits; other flags are ignored.
    static uint32_t carbonModifiers(uint32_t keyModifierFlags);
    // The label of a key: a fixed table of special keys, else the characters
    // ignoring modifiers upper-cased, else "#" and the key code.
    static std::string keyLabel(uint32_t keyCode, std::string_view charactersIgnoringModifiers);

    static KeyCombo optionN() { return {45, optionBit, "N"}; }
    static KeyCombo optionV() { return {9, optionBit, "V"}; }

    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

template <>
struct JSONCoding<KeyCombo> {
    static JSONValue encode(const KeyCombo& k) {
        return JSONObjectWriter().set("keyCode", k.keyCode).set("modifiers", k.modifiers).set("key", k.key).build();
    }
    static std::expected<KeyCombo, std::string> decode(JSONView v) {
        JSONObjectReader r(v);
        KeyCombo k;
        k.keyCode = r.required<uint32_t>("keyCode");
        k.modifiers = r.required<uint32_t>("modifiers");
        k.key = r.required<std::string>("key");
        return r.finish(std::move(k));
    }
};

}  // namespace brimlet
