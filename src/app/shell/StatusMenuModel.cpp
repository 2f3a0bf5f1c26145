/*
 * Builds the status menu as plain data, without Qt, from a snapshot of the focus and keep-awake
 * state. The order of the pushes is the order on screen, and the state decides which focus entries
 * appear and whether keep-awake can be turned off. An entry carries an action and perhaps a tag,
 * which the caller hands back when it is chosen.
 */
#include "app/shell/StatusMenuModel.h"

namespace brimlet::StatusMenuModel {

namespace {

Entry item(std::string title, Action action, std::string shortcutKey = {}) {
    return Entry{.title = std::move(title), .action = action, .shortcutKey = std::move(shortcutKey)};
}

// The search resumes at the place of the last removal, since the rest of the text has moved there.
// The part must not be empty, or the loop would not end.
std::string removingAll(std::string text, std::string_view part) {
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
    return text;
}

}  // namespace

std::vector<Entry> build(const State& state) {
    using Phase = FocusTimerEngine::Phase;
    std::vector<Entry> entries;
    entries.push_back(item("Open BrimletBrimlet", Action::openBrimlet));
    entries.push_back(item("Open Tray", Action::openTray));
    entries.push_back(item("Clipboard History", Action::openClipboard));
    entries.push_back(item("Tasks", Action::openTasks));
    entries.push_back(Entry::separator());

    std::string stopTitle = "Stop Focus (" + state.focusClockText + ")";
    switch (state.focusPhase) {
        case Phase::running:
            entries.push_back(item("Pause Focus", Action::toggleFocus));
            entries.push_back(item(stopTitle, Action::stopFocus));
            break;
        case Phase::paused:
            entries.push_back(item("Resume Focus", Action::toggleFocus));
            entries.push_back(item(stopTitle, Action::stopFocus));
            break;
        case Phase::idle:
            // With the default of 25 minutes this reads "Start 25-Minute Focus".
            entries.push_back(
                item("Start " + std::to_string(state.focusDefaultMinutes) + "-Minute Focus", Action::startFocus));
            break;
    }

    Entry keepAwake;
    // A status of "On until 6:30 PM" becomes "Keep Awake: until 6:30 PM".
    keepAwake.title =
        state.keepAwakeActive ? "Keep Awake: " + removingAll(state.keepAwakeStatusText, "On ") : "Keep Awake";
    keepAwake.checked = state.keepAwakeActive;
    for (int tag = 0; tag < static_cast<int>(std::size(keepAwakeChoices)); ++tag) {
        Entry choice = item(keepAwakeChoices[tag].title, Action::keepAwake);
        // The index travels as the tag, so the order of keepAwakeChoices must be the same when the
        // choice is looked up.
        choice.tag = tag;
        keepAwake.submenu.push_back(std::move(choice));
    }
    if (state.keepAwakeActive) {
        keepAwake.submenu.push_back(Entry::separator());
        keepAwake.submenu.push_back(item("Turn Off", Action::stopKeepAwake));
    }
    // The parent entry has no action of its own; its submenu holds the choices.
    entries.push_back(std::move(keepAwake));

    entries.push_back(Entry::separator());
    entries.push_back(item("Settings\u2026", Action::openSettings, ","));
    entries.push_back(item("About BrimletBrimlet", Action::openAbout));
    entries.push_back(Entry::separator());
    entries.push_back(item("Quit BrimletBrimlet", Action::quit, "q"));
    return entries;
}

}  // namespace brimlet::StatusMenuModel
