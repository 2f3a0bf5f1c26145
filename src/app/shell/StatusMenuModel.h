#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/panel/KeepAwakeChoices.h"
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

// The keep-awake entries are the panel's choices; an entry's tag is its index.
using brimlet::KeepAwakeChoice;
using brimlet::keepAwakeChoice;
using brimlet::keepAwakeChoices;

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
