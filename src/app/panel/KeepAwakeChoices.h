#pragma once

#include <iterator>
#include <optional>

namespace brimlet {

// The durations keep-awake offers wherever it is turned on (the status menu,
// the focus tools).
struct KeepAwakeChoice {
    const char* title;
    std::optional<double> duration;  // seconds; nothing: until turned off
};
// The five keep-awake choices; an entry's index is its tag.
inline constexpr KeepAwakeChoice keepAwakeChoices[] = {
    {"For 30 Minutes", 1800.0},         {"For 1 Hour", 3600.0}, {"For 2 Hours", 7200.0}, {"For 4 Hours", 14400.0},
    {"Until Turned Off", std::nullopt},
};
inline std::optional<KeepAwakeChoice> keepAwakeChoice(int tag) {
    if (tag < 0 || tag >= static_cast<int>(std::size(keepAwakeChoices))) return std::nullopt;
    return keepAwakeChoices[tag];
}

}  // namespace brimlet
