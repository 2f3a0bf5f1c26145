/*
 * Builds the application's long-lived services, joins them to one another and starts them.
 * Construction creates the objects and connects the live activity feeds; start() then sets the
 * event callbacks and starts the sources, in an order that lets a source find its receiver in
 * place. Events such as a due reminder, a new track or a saved bookmark end as a peek in the
 * shared live activity center, mostly after a look at a preference. Changes of the focus timer
 * take another path, from followFocusTimer() to focusChanged(), which moves the ambient sound and
 * keep-awake along with it.
 */
#include "app/shell/AppServices.h"

#include <algorithm>

#include <QObject>
#include <QTimer>
#include <cmath>
#include <cstdlib>

#include "app/agents/AgentEffects.h"
#include "app/agents/AgentMonitor.h"
#include "app/calendar/CalendarPane.h"
#include "app/calendar/CalendarService.h"
#include "app/calendar/CalendarWidget.h"
#include "app/calendar/EventRow.h"
#include "app/focus/FocusController.h"
#include "app/focus/FocusSoundPlayer.h"
#include "app/items/BookmarkStore.h"
#include "app/items/ClipboardMonitor.h"
#include "app/items/LauncherStore.h"
#include "app/items/ScreenshotWatcher.h"
#include "app/items/TrayPreviewWindow.h"
#include "app/items/TrayStore.h"
#include "app/kit/Haptics.h"
#include "app/kit/Notifier.h"
#include "app/panel/BatteryMonitor.h"
#include "app/panel/BrimletManager.h"
#include "app/panel/BrimletPanes.h"
#include "app/panel/BrimletWindowController.h"
#include "app/panel/CameraController.h"
#include "app/panel/KeepAwakeController.h"
#include "app/panel/LiveActivityCenter.h"
#include "app/panel/NowPlayingService.h"
#include "app/shell/LiveActivityFeeds.h"
#include "app/tasks/NotesStore.h"
#include "app/tasks/RemindersSync.h"
#include "app/tasks/TaskStore.h"
#include "app/weather/WeatherService.h"
#include "app/weather/WeatherWidget.h"
#include "core/focus/FocusFollowing.h"
#include "core/focus/FocusSession.h"
#include "core/items/Bookmark.h"
#include "core/panel/BrimletViewModel.h"
#include "core/settings/Preferences.h"
#include "platform/Platform.h"
#include "platform/linux/GeoClueLocationProvider.h"
#include "platform/linux/LogindWakeMonitor.h"
#include "platform/linux/ModuleBackends.h"
#include "platform/linux/SelectedReminderStore.h"
#include "platform/linux/WavFileAudioOutput.h"

namespace brimlet {

namespace {
// An unset variable and an empty one both select the module output; a folder name there sends the
// sound to the WAV output instead, paced in real time.
std::unique_ptr<AudioOutput> makeAudioOutput() {
    const char* wavFolder = std::getenv("BRIMLETBRIMLET_AMBIENT_WAV_DIR");
    if (wavFolder && *wavFolder)
        return std::make_unique<WavFileAudioOutput>(wavFolder, WavFileAudioOutput::Pacing::realTime);
    return std::make_unique<ModuleAudioOutput>();
}
}  // namespace

// Built on the first call and not deleted here, so the destructor does not run for this instance
// at exit.
AppServices& AppServices::shared() {
    static AppServices* services = new AppServices(Preferences::shared(), BrimletDataStore::standard());
    return *services;
}

// The order is also one of need: a service handed a reference must come after the object it refers
// to. The reminders sync takes the task store and the reminder store, and the sound player takes
// the audio output. The body uses the member `store`, because the parameter has been moved from by
// then.
AppServices::AppServices(Preferences& preferences, BrimletDataStore dataStore)
    : prefs(preferences), store(std::move(dataStore)) {
    // In order: now playing, tasks, reminders sync and notes; then the focus
    // controller and the agent monitor; then the live activities and the rest.
    media = std::make_unique<NowPlayingService>(prefs, Platform::mediaPlayers());
    tasks = std::make_unique<TaskStore>(store, prefs.defaults());
    reminderStore = std::make_unique<SelectedReminderStore>(prefs.defaults());
    remindersSync = std::make_unique<RemindersSync>(*tasks, prefs, *reminderStore);
    notes = std::make_unique<NotesStore>(store);

    // The insights count the tasks done by day from the task store.
    focus = std::make_unique<FocusController>(store, prefs, [this] { return tasks->tasks(); });
    // The controller asks for the tasks through the function given above, so this signal is what
    // tells it that the list has changed. With the controller as context, the connection ends when
    // the controller goes.
    QObject::connect(tasks.get(), &TaskStore::tasksChanged, focus.get(), [this] { focus->noteTasksChanged(); });
    agents = std::make_unique<AgentMonitor>(prefs, store.files().directory());
    live = std::make_unique<LiveActivityCenter>(prefs);
    // The feeds take references to the live center and to a source, so these connections must come
    // after both have been built.
    LiveActivityFeeds::connectFocus(*live, *focus);
    LiveActivityFeeds::connectMedia(*live, *media);
    LiveActivityFeeds::connectAgents(*live, *agents);
    // Panel services.
    camera = std::make_unique<CameraController>(Platform::camera());
    keepAwake = std::make_unique<KeepAwakeController>(prefs, Platform::powerAssertions());
    battery = std::make_unique<BatteryMonitor>(Platform::powerSources());
    launcher = std::make_unique<LauncherStore>(
        store, LauncherStore::Collaborators{Platform::processes(), Platform::workspace(), Platform::sounds()});
    // Ambient sound.
    audioOutput = makeAudioOutput();
    sounds = std::make_unique<FocusSoundPlayer>(prefs, *audioOutput);
    // Weather: GeoClue for the location, logind for waking.
    weather = std::make_unique<WeatherService>(prefs, store, std::make_unique<GeoClueLocationProvider>(),
                                               std::make_unique<LogindWakeMonitor>());
    // Calendar.
    calendar = std::make_unique<CalendarService>(prefs);
    tray = std::make_unique<TrayStore>(
        store, prefs, TrayStore::Collaborators{Platform::pasteboard(), Platform::workspace(), Platform::archiver()});
    tray->levelChange = [] { Haptics::levelChange(); };
    tray->showPreview = [](const std::vector<std::string>& paths, size_t selected) {
        TrayPreviewWindow::shared().show(paths, selected);
    };
    clipboard = std::make_unique<ClipboardMonitor>(store, prefs, Platform::pasteboard());
    // Saved links and screenshots.
    bookmarks = std::make_unique<BookmarkStore>(
        store, BookmarkStore::Collaborators{Platform::browserPages(), Platform::workspace(), Platform::pasteboard()});
    screenshots = std::make_unique<ScreenshotWatcher>(
        prefs.defaults(), ScreenshotWatcher::Collaborators{Platform::workspace(), Platform::pasteboard()});
}

// The flag is cleared first, so a callback that checks it while the members are being torn down
// returns before it touches `this`.
AppServices::~AppServices() {
    *alive_ = false;
    // Ends the connection to the focus engine and drops any focusChanged() call still queued, as
    // the observer is the context of both. The sounds that such a call would use go right after
    // this.
    focusObserver_.reset();
    // The player's stream stops before the output it came from goes.
    sounds.reset();
}

// Acts on the calendar's source and root keys alone; other keys, or an empty list, do nothing.
// With both keys in one call there is still a single refresh.
void AppServices::settingsChanged(const std::vector<std::string>& keys) {
    auto has = [&](std::string_view key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    if (!has(CalendarService::sourceKey) && !has(CalendarService::rootKey)) return;
    // Another store or folder: the calendar reads it now, and the sync's
    // next run, which chooses its store again, comes now too.
    CalendarService* service = calendar.get();
    RemindersSync* sync = remindersSync.get();
    // Runs on a later turn of the event loop, and is dropped if the calendar service is destroyed
    // before then.
    QTimer::singleShot(0, service, [service, sync] {
        service->refreshStatus();
        sync->refreshAndSync();
    });
}

// Works once: later calls return at once, so callbacks are not set and sources not started a
// second time. Keep the wiring ahead of the start() calls, or an event raised while a source
// starts would find no receiver.
void AppServices::start() {
    if (started_) return;
    started_ = true;
    wirePeeks();
    // Panel services.
    media->start();
    battery->start();
    clipboard->start();
    // Persistence follows its setting; the signal fires before the value is stored.
    ClipboardMonitor* monitor = clipboard.get();
    // The signal's own value is ignored, since the queued call lets the monitor act after the new
    // value is stored. With the monitor as context, a call still waiting when the monitor goes is
    // dropped.
    clipboardPersistSubscription_ = prefs.clipboardPersistChanged().subscribe(
        [monitor](const bool&) { QTimer::singleShot(0, monitor, [monitor] { monitor->persistenceChanged(); }); });
    // Then the reminder checks and the sync:
    tasks->startReminderChecks();
    remindersSync->start();
    // Then the weather and the screenshots, as they land; the ambient sound
    // and keep-awake follow the timer; then:
    followFocusTimer();
    // Comes after followFocusTimer(), so that an engine change announced during the restore is
    // noticed and compared with the state from before it.
    focus->restore();
    // Weather.
    weather->start();
    screenshots->start();
    // Calendar: the meeting peek is wired before the first load.
    std::weak_ptr<bool> alive = alive_;
    calendar->onEventSoon = [this, alive](const std::string& title, int64_t minutes,
                                          const std::optional<std::string>& joinURL) {
        if (auto living = alive.lock(); living && *living) meetingSoon(title, minutes, joinURL);
    };
    calendar->start();
    // And last the agent monitor.
    agents->start();
}

// Zero, one and negative minutes all read "Starting now"; 2 gives "Starts in 2 min".
std::string AppServices::meetingSoonSubtitle(int64_t minutes) {
    if (minutes < 2) return "Starting now";
    return "Starts in " + std::to_string(minutes) + " min";
}

// With 5 minutes left the right side shows "5m" and the caption "Starts in 5 min"; with 1 left
// they show "1m" and "Starting now".
void AppServices::meetingSoon(const std::string& title, int64_t minutes, const std::optional<std::string>& joinURL) {
    if (!prefs.calendarPeek() || !live) return;
    using P = ClosedPresentation;
    Peek peek;
    peek.left = P::Icon{"calendar", P::Tint::accent};
    peek.right = P::Text{std::to_string(minutes) + "m", P::Tint::accent};
    peek.caption = P::Caption{title, meetingSoonSubtitle(minutes)};
    std::function<void()> join;
    // The button and its callback are set together, so a meeting without an accepted link shows a
    // peek with no button and passes an empty function.
    if (joinURL && EventRow::isJoinLink(*joinURL)) {
        peek.action = P::Action{"Join", P::Tint::accent};
        // Copied because `joinURL` is a reference that may be gone by the time the button is
        // pressed.
        std::string url = *joinURL;
        join = [url] { EventRow::openJoinLink(url); };
    }
    live->show(peek, 6, std::move(join));
}

// Must run before the sources start. These callbacks capture `this` as a bare pointer, which does
// not keep the object alive, so they look at the shared flag first: an expired or cleared flag
// means the event is ignored.
void AppServices::wirePeeks() {
    wirePanelServicePeeks();
    std::weak_ptr<bool> alive = alive_;
    tasks->onReminderDue = [this, alive](const TaskItem& task) {
        if (auto living = alive.lock(); living && *living) reminderDue(task);
    };
    focus->onSessionCompleted = [this, alive](const FocusSession& session) {
        if (auto living = alive.lock(); living && *living) focusSessionCompleted(session);
    };
    agents->onEffect = [this, alive](const AgentEffect& effect) {
        if (auto living = alive.lock(); living && *living) handleAgentEffect(effect);
    };
    wireSavedPeeks();
}

void AppServices::wireSavedPeeks() {
    using P = ClosedPresentation;
    std::weak_ptr<bool> alive = alive_;
    // Holds a weak pointer, so copies of it in the callbacks do not prolong the flag's life. A
    // callback must call it before it reads `live` or `prefs`, which are reached through `this`.
    auto living = [alive] {
        auto flag = alive.lock();
        return flag && *flag;
    };
    // Saving a link that is already there gets its own answer, an arrow and "Already saved", so
    // the user sees that the request was received although nothing new was added.
    bookmarks->onSaved = [this, living](const Bookmark& bookmark, bool isNew) {
        if (!living() || !live) return;
        Peek peek;
        peek.left = P::Icon{"bookmark.fill", P::Tint::accent};
        peek.right = P::Icon{isNew ? "checkmark" : "arrow.up", P::Tint::accent};
        peek.caption = P::Caption{isNew ? "Bookmarked" : "Already saved", bookmark.title};
        live->show(peek, 2.5);
    };
    bookmarks->onFailure = [this, living](const std::string& message) {
        if (!living() || !live) return;
        Peek peek;
        peek.left = P::Icon{"bookmark.slash.fill", P::Tint::orange};
        peek.caption = P::Caption{"Couldn't bookmark", message};
        live->show(peek, 4);
    };
    // The path is not needed for the peek. The preference is read at each screenshot, so a change
    // of the setting counts from the next one.
    screenshots->onNewScreenshot = [this, living](const std::string&) {
        if (!living() || !live || !prefs.screenshotPeek()) return;
        Peek peek;
        peek.left = P::Icon{"camera.viewfinder", P::Tint::white};
        peek.right = P::Icon{"checkmark", P::Tint::green};
        peek.caption = P::Caption{"Screenshot saved", std::string("In Saved, ready to drag")};
        live->show(peek, 2.5);
    };
}

// Supplies the means and leaves the choice to AgentEffects::handle(), which receives the services
// and three functions for reaching the panel and the notifier. The functions look up the panel
// manager when called, so a manager created or removed since the start is taken into account.
void AppServices::handleAgentEffect(const AgentEffect& effect) {
    if (!live || !agents) return;
    AgentEffects::Context context{
        .prefs = prefs,
        .live = *live,
        .tracker = agents->tracker(),
        .presentAgentsTab =
            [] {
                BrimletManager* manager = BrimletManager::shared();
                // Returns false without a manager, which tells the caller that the tab was not
                // presented.
                return manager && manager->present(BrimletTab::agents);
            },
        // The Agents tab button of an open panel carries the request's
        // badge (the tab was enabled above); the panel stays on its tab.
        .showInOpenPanel =
            [this] {
                // Returns true only if the Agents tab is among the visible tabs and at least one
                // panel is open. With two panels, one open and one closed, the answer is true;
                // with the tab switched off it is false even if both are open.
                BrimletManager* manager = BrimletManager::shared();
                if (!manager) return false;
                auto tabs = prefs.visibleTabs();
                if (std::find(tabs.begin(), tabs.end(), BrimletTab::agents) == tabs.end()) return false;
                for (const auto& panel : manager->controllers())
                    if (panel->vm().isOpen()) return true;
                return false;
            },
        .notify = [](const std::string& title, const std::string& body,
                     bool sound) { Notifier::shared().post(title, body, sound); },
    };
    AgentEffects::handle(effect, context);
}

void AppServices::reminderDue(const TaskItem& task) {
    // The notification always; the preference governs only the peek.
    Notifier::shared().post("Reminder", task.title, true);
    if (!prefs.reminderPeek() || !live) return;
    using P = ClosedPresentation;
    Peek peek;
    peek.left = P::Icon{"bell.fill", P::Tint::yellow};
    peek.right = P::Icon{"checklist", P::Tint::white};
    peek.caption = P::Caption{task.title, std::string("Reminder")};
    live->show(peek, 6);
}

// Halves round away from zero: 1500 seconds give 25, 89 give 1 and 90 give 2. Infinity and NaN
// give 0, and the clamp keeps huge values within the range of long long, since converting a double
// outside it is undefined.
long long AppServices::roundedMinutes(double seconds) {
    double minutes = std::round(seconds / 60.0);
    if (!std::isfinite(minutes)) return 0;
    return static_cast<long long>(std::clamp(minutes, -1e15, 1e15));
}

// A session of 1500 seconds labelled "Essay" gives "25 min · Essay"; without a label it gives "25
// min".
std::string AppServices::completionNotificationBody(const FocusSession& session) {
    std::string body = std::to_string(roundedMinutes(session.duration)) + " min";
    if (session.label) body += " \u00B7 " + *session.label;
    return body;
}

// Reduces the engine's signals to two facts, active and running, and passes them on only when one
// has changed. Going from (true, true) to (true, false) is applied once; a further signal that
// still reads (true, false) is ignored. A new observer replaces the old one and so ends its
// connection.
void AppServices::followFocusTimer() {
    focusObserver_ = std::make_unique<QObject>();
    QObject* observer = focusObserver_.get();
    auto pair = [this] {
        return std::pair{focus->engine().isActive(), focus->engine().phase == FocusTimerEngine::Phase::running};
    };
    // Shared, because the lambda below is const and may be copied: the pointer lets it update the
    // last pair, and copies see the same one.
    auto last = std::make_shared<std::pair<bool, bool>>(pair());
    // Applied on a later turn, after the code that changed the engine has finished.
    auto apply = [this, observer](std::pair<bool, bool> p) {
        // Carries the pair as it was at the signal instead of reading the engine again later. The
        // observer is the context, so destroying it cancels the call.
        QTimer::singleShot(0, observer, [this, p] { focusChanged(p.first, p.second); });
    };
    // Applies the state found at the start, which no signal would announce.
    apply(*last);
    QObject::connect(focus.get(), &FocusController::engineChanged, observer, [pair, last, apply](bool) {
        // The last pair is updated before the work is queued, so a second signal in the same turn
        // is compared with the newest state, not with the one already applied.
        auto now = pair();
        if (now == *last) return;
        *last = now;
        apply(now);
    });
}

// Gathers the timer's state, the preferences and what is on at this moment, lets
// FocusFollowing::steps() decide, and carries out its steps in the order given. The timer's state
// comes from the signal, while the preferences are read now.
void AppServices::focusChanged(bool active, bool running) {
    if (!sounds || !keepAwake) return;
    // The two fields on who started the sound and the hold let the decision tell the timer's own
    // from what the user switched on by hand.
    FocusFollowing::Situation s{
        .active = active,
        .running = running,
        .ambientWithTimer = prefs.focusAmbientWithTimer(),
        .ambient = prefs.focusAmbient(),
        .soundPlaying = sounds->isPlaying(),
        .soundStartedByFocus = sounds->startedByFocus(),
        .keepAwakeWithTimer = prefs.keepAwakeWithTimer(),
        // A start still waiting for its hold counts as the state it asked for,
        // so the end of a session releases it instead of leaving it orphaned.
        .keepAwakeActive = keepAwake->isActive() || keepAwake->isStarting(),
        .keepAwakeStartedByFocus = keepAwake->wantedByFocus(),
    };
    // The steps are worked out once from the situation above, so the effect of one step does not
    // alter the ones after it.
    for (FocusFollowing::Step step : FocusFollowing::steps(s)) {
        switch (step) {
            case FocusFollowing::Step::playAmbient:
                sounds->play(prefs.focusAmbient(), true);
                break;
            case FocusFollowing::Step::stopSound:
                sounds->stop();
                break;
            case FocusFollowing::Step::startKeepAwake:
                keepAwake->start(std::nullopt, true);
                break;
            case FocusFollowing::Step::stopKeepAwake:
                keepAwake->stop();
                break;
        }
    }
}

// Sound, notification and peek are independent: the first two have a preference each, while the
// peek needs only the live center. The notification is posted without a sound of its own, so the
// sound preference alone decides whether "Glass" is heard.
void AppServices::focusSessionCompleted(const FocusSession& session) {
    if (prefs.focusSound()) Platform::sounds().play("Glass");
    if (prefs.focusNotify())
        Notifier::shared().post("Focus session complete", completionNotificationBody(session), false);
    if (!live) return;
    using P = ClosedPresentation;
    Peek peek;
    peek.left = P::Icon{"checkmark.circle.fill", P::Tint::green};
    peek.right = P::Text{std::to_string(roundedMinutes(session.duration)) + "m", P::Tint::green};
    // The label is optional and passed on as it is, so a session without one has a caption with
    // the title only.
    peek.caption = P::Caption{"Focus complete", session.label};
    live->show(peek, 6);
}

// The callbacks read their preference at each event, so a changed setting counts from the next
// event without wiring anything again.
void AppServices::wirePanelServicePeeks() {
    using P = ClosedPresentation;
    media->onTrackChange = [this](const std::string& title, const std::string& artist) {
        if (!prefs.trackChangePeek() || !live) return;
        Peek peek;
        peek.left = P::Artwork{};
        if (prefs.showVisualizer())
            peek.right = P::Visualizer{};
        else
            peek.right = P::Icon{"music.note", P::Tint::artwork};
        // An empty artist becomes no subtitle at all instead of an empty one.
        peek.caption = P::Caption{title, artist.empty() ? std::nullopt : std::optional<std::string>(artist)};
        live->show(peek, 3.2);
    };
    // Plugging in at 80 percent shows the green bolt and unplugging the white plug; the battery on
    // the right gets the level and the plugged state in both cases.
    battery->onPowerSourceChange = [this](bool pluggedIn, int level) {
        if (!prefs.chargingPeek() || !live) return;
        Peek peek;
        peek.left = pluggedIn ? P::Icon{"bolt.fill", P::Tint::green} : P::Icon{"powerplug", P::Tint::white};
        peek.right = P::Battery{level, pluggedIn};
        live->show(peek, 3.2);
    };
    // No threshold is checked here: the battery monitor decides when to call. A level of 15 gives
    // "15%" at the right and "15% remaining" in the caption.
    battery->onLowBattery = [this](int level) {
        if (!prefs.lowBatteryPeek() || !live) return;
        Peek peek;
        peek.left = P::Icon{"battery.25", P::Tint::red};
        peek.right = P::Text{std::to_string(level) + "%", P::Tint::red};
        peek.caption = P::Caption{"Low Battery", std::to_string(level) + "% remaining"};
        live->show(peek, 5);
    };
}

}  // namespace brimlet
