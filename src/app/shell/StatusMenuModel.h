#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/focus/FocusTimerEngine.h"

namespace brimlet {

// What the menu of the status icon shows, built afresh each time it opens.
namespace StatusMenuModel {

enum class Action {
    openBrimlet,
    openTray,
    openClipboard,
    openTasks,
    startFocus,
    toggleFocus,
    stopFocus,
    keepAwake,  // the entry's tag picks the duration
    stopKeepAwake,
    openSettings,
    openAbout,
    quit,
};

struct Entry {
    bool isSeparator = false;
    std::string title;
    std::optional<Action> action;
    int tag = -1;
    bool checked = false;
    std::string shortcutKey;  // with the platform's command modifier (Ctrl here)
    std::vector<Entry> submenu;

    static Entry separator() { return Entry{.isSeparator = true}; }
};

struct KeepAwakeChoice {
    const char* title;
    std::optional<double> duration;  // seconds; nothing: until turned off
};
// The five keep-awake choices; an entry's index is its tag.
inline constexpr KeepAwakeChoice keepAwakeChoices[] = {
    {"For 30 Minutes", 1800.0},         {"For 1 Hour", 3600.0}, {"For 2 Hours", 7200.0}, {"For 4 Hours", 14400.0},
    {"Until Turned Off", std::nullopt},
};
std::optional<KeepAwakeChoice> keepAwakeChoice(int tag);

struct State {
    FocusTimerEngine::Phase focusPhase = FocusTimerEngine::Phase::idle;
    std::string focusClockText;
    int64_t focusDefaultMinutes = 25;
    bool keepAwakeActive = false;
    std::string keepAwakeStatusText;  // such as "On until 6:30 PM"
};

std::vector<Entry> build(const State& state);

}  // namespace StatusMenuModel

}  // namespace brimlet
