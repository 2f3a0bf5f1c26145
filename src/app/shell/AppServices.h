#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/storage/BrimletDataStore.h"
#include "core/storage/Signal.h"

class QObject;

namespace brimlet {

class AudioOutput;
class BatteryMonitor;
class CameraController;
class ClipboardMonitor;
class AgentMonitor;
struct AgentEffect;
class FocusController;
class FocusSoundPlayer;
class KeepAwakeController;
class LiveActivityCenter;
class NotesStore;
class RemindersSync;
class TaskStore;
class SelectedReminderStore;
struct TaskItem;
class NowPlayingService;
class Preferences;
class WeatherService;
class CalendarService;
struct FocusSession;
class TrayStore;
class BookmarkStore;
class LauncherStore;
class ScreenshotWatcher;
struct Bookmark;

// The one container of the application's services: builds each once, hands
// each its collaborators, starts them in a fixed order and turns their
// callbacks into notifications, sounds and peeks. Each service joins here as
// it lands.
class AppServices {
public:
    // The one instance over Preferences::shared() and the data folder; built
    // on first use, never released.
    static AppServices& shared();

    // Builds the services; starts nothing.
    AppServices(Preferences& prefs, BrimletDataStore store);
    ~AppServices();

    // Wires the callbacks, then starts the services in order; called once.
    void start();
    // Settings changed from outside (the settings file): those without a
    // change signal of their own are acted on here, on a later turn.
    void settingsChanged(const std::vector<std::string>& keys);
    bool isStarted() const { return started_; }

    Preferences& prefs;
    BrimletDataStore store;
    // Tasks, the reminders sync over the store "calendars.source" chooses, and the notepad.
    std::unique_ptr<TaskStore> tasks;
    std::unique_ptr<SelectedReminderStore> reminderStore;
    std::unique_ptr<RemindersSync> remindersSync;
    std::unique_ptr<NotesStore> notes;

    std::unique_ptr<FocusController> focus;
    std::unique_ptr<LiveActivityCenter> live;
    // The clipboard history and the file tray.
    std::unique_ptr<TrayStore> tray;
    std::unique_ptr<ClipboardMonitor> clipboard;
    // The Shortcuts tab's pinned applications, folders and links.
    std::unique_ptr<LauncherStore> launcher;
    // Saved links and the recent screenshots of the Saved tab.
    std::unique_ptr<BookmarkStore> bookmarks;
    std::unique_ptr<ScreenshotWatcher> screenshots;
    // Panel services: now playing, the mirror's camera, keep-awake and the battery.
    std::unique_ptr<NowPlayingService> media;
    std::unique_ptr<CameraController> camera;
    std::unique_ptr<KeepAwakeController> keepAwake;
    std::unique_ptr<BatteryMonitor> battery;
    // Weather: the forecast for the home tab's widget and the Weather pane.
    std::unique_ptr<WeatherService> weather;
    // Calendar: events and reminders from the calendar folders, and the meeting peek.
    std::unique_ptr<CalendarService> calendar;

    // Coding agents: the monitor, and its effects turned into the Agents
    // tab, peeks and notifications.
    std::unique_ptr<AgentMonitor> agents;
    void handleAgentEffect(const AgentEffect& effect);

    // Ambient sound: the output (the sound server's default device, or WAV
    // files in $BRIMLETBRIMLET_AMBIENT_WAV_DIR when set) and the player.
    std::unique_ptr<AudioOutput> audioOutput;
    std::unique_ptr<FocusSoundPlayer> sounds;

    // The text of the completion notification for a session: the rounded
    // minutes, and the label after a middle dot.
    static std::string completionNotificationBody(const FocusSession& session);
    // Whole minutes of a session, halves away from zero.
    static long long roundedMinutes(double seconds);

    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

private:
    void wirePeeks();
    // The meeting peek; with a join link it carries a "Join" button.
    void meetingSoon(const std::string& title, int64_t minutes, const std::optional<std::string>& joinURL = {});

public:
    // The meeting peek's subtitle: "Starting now" under 2 minutes, else "Starts in N min".
    static std::string meetingSoonSubtitle(int64_t minutes);

private:
    void focusSessionCompleted(const FocusSession& session);
    void reminderDue(const TaskItem& task);
    void wirePanelServicePeeks();
    void wireSavedPeeks();

    // The ambient sound and keep-awake follow the timer: each new (active,
    // running) pair of the engine applies the rules on a later turn.
    void followFocusTimer();
    void focusChanged(bool active, bool running);
    std::unique_ptr<QObject> focusObserver_;

    bool started_ = false;
    Subscription clipboardPersistSubscription_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace brimlet
