/*
 * Supplies the display side of the setting types: titles, symbols and colours looked up by an
 * enum's numeric value, the default tab lists, the temperature unit and the text of a hot key. The
 * tables rely on the declaration order of their enums, so both have to change together. For hot
 * keys, modifier flags are turned into stored bits, and those bits and the key's label into the
 * text shown.
 */
#include "core/settings/SettingTypes.h"

#include "core/text/LocaleInfo.h"
#include "core/text/Text.h"

namespace brimlet {

namespace BrimletTabInfo {

std::string_view title(BrimletTab tab) {
    // One entry per tab in enum order; a new tab needs an entry here and in kSymbols, with both
    // sizes raised.
    static constexpr std::array<std::string_view, 11> kTitles = {
        "Reva", "Tray", "Calendar", "Tasks", "Notes", "Focus", "Clipboard", "Saved", "Mirror", "Shortcuts", "Agents"};
    return kTitles[static_cast<size_t>(tab)];
}

std::string_view symbol(BrimletTab tab) {
    static constexpr std::array<std::string_view, 11> kSymbols = {
        "house.fill",   "tray.full.fill",        "calendar",      "checklist",   "note.text",
        "timer",        "doc.on.clipboard.fill", "bookmark.fill", "camera.fill", "square.grid.2x2.fill",
        "terminal.fill"};
    return kSymbols[static_cast<size_t>(tab)];
}

const std::vector<BrimletTab>& defaultEnabled() {
    static const std::vector<BrimletTab> tabs = [] {
        std::vector<BrimletTab> out;
        // Agents is left out, so it stays off until enabled, and the migration of stored tabs
        // never adds it.
        for (BrimletTab tab : allCases<BrimletTab>())
            if (tab != BrimletTab::agents) out.push_back(tab);
        return out;
    }();
    return tabs;
}

// The baseline for settings saved without a known-tabs list. Adding a newer tab here would mark it
// as already known, and those users would not get it switched on.
const std::vector<BrimletTab>& firstReleaseTabs() {
    using enum BrimletTab;
    static const std::vector<BrimletTab> tabs = {home,  tray,      calendar, tasks,    notes,
                                                 focus, clipboard, mirror,   shortcuts};
    return tabs;
}

}  // namespace BrimletTabInfo

namespace AccentChoiceInfo {

std::string title(AccentChoice accent) {
    std::string text(rawValue(accent));
    // The raw value must not be empty. The cast matters because toupper is undefined for negative
    // char values.
    text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    return text;
}

RGBColor color(AccentChoice accent) {
    static constexpr std::array<RGBColor, 9> kColors = {{
        {0.25, 0.55, 1.0},
        {0.66, 0.42, 1.0},
        {1.0, 0.38, 0.66},
        {1.0, 0.33, 0.33},
        {1.0, 0.6, 0.2},
        {1.0, 0.84, 0.25},
        {0.3, 0.85, 0.45},
        {0.25, 0.82, 0.85},
        {0.85, 0.85, 0.85},
    }};
    return kColors[static_cast<size_t>(accent)];
}

}  // namespace AccentChoiceInfo

namespace WeatherUnitChoiceInfo {

// Takes the locale's answer as an argument, so the result depends on the inputs alone; an explicit
// choice ignores it.
TemperatureUnit unit(WeatherUnitChoice choice, bool localeUsesUSSystem) {
    switch (choice) {
        case WeatherUnitChoice::celsius:
            return TemperatureUnit::celsius;
        case WeatherUnitChoice::fahrenheit:
            return TemperatureUnit::fahrenheit;
        case WeatherUnitChoice::automatic:
            break;
    }
    return localeUsesUSSystem ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius;
}

TemperatureUnit unit(WeatherUnitChoice choice) {
    // The false is a filler that an explicit choice doesn't read, which saves the locale lookup.
    if (choice != WeatherUnitChoice::automatic) return unit(choice, false);
    return unit(choice, LocaleInfo::currentLocaleUsesUSMeasurementSystem());
}

}  // namespace WeatherUnitChoiceInfo

// The signs come in a fixed order whatever order the keys were pressed in: option and shift with N
// gives the option sign, the shift sign, then N.
std::string KeyCombo::displayString() const {
    std::string out;
    if (modifiers & controlBit) out += "\u2303";
    if (modifiers & optionBit) out += "\u2325";
    if (modifiers & shiftBit) out += "\u21E7";
    if (modifiers & commandBit) out += "\u2318";
    return out + key;
}

// Flags other than these four are dropped, and no modifier gives 0.
uint32_t KeyCombo::carbonModifiers(uint32_t flags) {
    uint32_t bits = 0;
    if (flags & KeyModifier::command) bits += commandBit;
    if (flags & KeyModifier::option) bits += optionBit;
    if (flags & KeyModifier::control) bits += controlBit;
    if (flags & KeyModifier::shift) bits += shiftBit;
    return bits;
}

// Fixed labels go first, because keys such as arrows and Space have no readable character of their
// own.
std::string KeyCombo::keyLabel(uint32_t keyCode, std::string_view characters) {
    switch (keyCode) {
        case 36:
            return "\u21A9";
        case 48:
            return "\u21E5";
        case 49:
            return "Space";
        case 51:
            return "\u232B";
        case 53:
            return "\u238B";
        case 96:
            return "F5";
        case 97:
            return "F6";
        case 98:
            return "F7";
        case 99:
            return "F3";
        case 100:
            return "F8";
        case 101:
            return "F9";
        case 103:
            return "F11";
        case 109:
            return "F10";
        case 111:
            return "F12";
        case 118:
            return "F4";
        case 120:
            return "F2";
        case 122:
            return "F1";
        case 123:
            return "\u2190";
        case 124:
            return "\u2192";
        case 125:
            return "\u2193";
        case 126:
            return "\u2191";
        default:
            break;
    }
    if (!characters.empty()) {
        // Full case mapping: "ö" reads "Ö", as on the key cap.
        std::string out = Text::uppercased(characters);
        if (!out.empty()) return out;
    }
    // Last resort, so the label is never empty: code 200 without characters reads "#200".
    return "#" + std::to_string(keyCode);
}

}  // namespace brimlet
