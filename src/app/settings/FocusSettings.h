#pragma once

#include <functional>

#include "app/kit/SettingsForm.h"

namespace brimlet {

class CalendarService;
class FocusController;
class FocusSoundPlayer;
class RemindersSync;
class TaskStore;

// The focus timer's defaults, the background sound, keep-awake, the
// insights and their history, the tasks, and the reminders sync.
class FocusSettings : public SettingsForm {
    Q_OBJECT
public:
    struct Services {
        FocusController* focus = nullptr;
        FocusSoundPlayer* sounds = nullptr;
        TaskStore* tasks = nullptr;
        RemindersSync* remindersSync = nullptr;
        CalendarService* calendar = nullptr;
    };
    FocusSettings(Preferences& prefs, Services services, QWidget* parent = nullptr);

    // "On this computer only" or "In <account>", then "<n> open", joined by " · ".
    static QString listSummary(bool isLocal, const std::string& account, std::optional<int> openReminders);
    // A streak of days: "1 day", "0 days", "12 days".
    static QString streakText(int64_t days);
    // Asks before the history is cleared; tests answer it.
    static std::function<bool()>& askToClearHistory();

private:
    Services services_;
};

}  // namespace brimlet
