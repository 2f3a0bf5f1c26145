#include "app/shell/AppServices.h"

#include <QTimer>
#include <cmath>

#include "app/focus/FocusController.h"
#include "app/items/ClipboardMonitor.h"
#include "app/items/TrayPreviewWindow.h"
#include "app/items/TrayStore.h"
#include "app/panel/LiveActivityCenter.h"
#include "app/panel/LiveActivityFeeds.h"
#include "app/shell/Haptics.h"
#include "app/shell/Notifier.h"
#include "core/focus/FocusSession.h"
#include "core/settings/Preferences.h"
#include "platform/Platform.h"

namespace brimlet {

AppServices& AppServices::shared() {
    static AppServices* services = new AppServices(Preferences::shared(), BrimletDataStore::standard());
    return *services;
}

AppServices::AppServices(Preferences& preferences, BrimletDataStore dataStore)
    : prefs(preferences), store(std::move(dataStore)) {
    // In order: now playing, tasks, reminders sync and notes; then the focus
    // controller and the agent monitor; then the live activities and the rest.
    focus = std::make_unique<FocusController>(store, prefs);
    live = std::make_unique<LiveActivityCenter>(prefs);
    LiveActivityFeeds::connectFocus(*live, *focus);
    tray = std::make_unique<TrayStore>(
        store, prefs, TrayStore::Collaborators{Platform::pasteboard(), Platform::workspace(), Platform::archiver()});
    tray->levelChange = [] { Haptics::levelChange(); };
    tray->showPreview = [](const std::vector<std::string>& paths, size_t selected) {
        TrayPreviewWindow::shared().show(paths, selected);
    };
    clipboard = std::make_unique<ClipboardMonitor>(store, prefs, Platform::pasteboard());
}

AppServices::~AppServices() {
    *alive_ = false;
}

void AppServices::start() {
    if (started_) return;
    started_ = true;
    wirePeeks();
    clipboard->start();
    // Persistence follows its setting; the signal fires before the value is stored.
    ClipboardMonitor* monitor = clipboard.get();
    clipboardPersistSubscription_ = prefs.clipboardPersistChanged().subscribe(
        [monitor](const bool&) { QTimer::singleShot(0, monitor, [monitor] { monitor->persistenceChanged(); }); });
    // Then now playing, the battery, the clipboard, the calendar, the
    // reminder checks, the sync, the weather and the screenshots start here as
    // they land; the ambient sound and keep-awake follow the timer; then:
    focus->restore();
    // And last the agent monitor.
}

void AppServices::wirePeeks() {
    std::weak_ptr<bool> alive = alive_;
    focus->onSessionCompleted = [this, alive](const FocusSession& session) {
        if (auto living = alive.lock(); living && *living) focusSessionCompleted(session);
    };
}

long long AppServices::roundedMinutes(double seconds) {
    double minutes = std::round(seconds / 60.0);
    if (!std::isfinite(minutes)) return 0;
    return static_cast<long long>(std::clamp(minutes, -1e15, 1e15));
}

std::string AppServices::completionNotificationBody(const FocusSession& session) {
    std::string body = std::to_string(roundedMinutes(session.duration)) + " min";
    if (session.label) body += " \u00B7 " + *session.label;
    return body;
}

void AppServices::focusSessionCompleted(const FocusSession& session) {
    if (prefs.focusSound()) Platform::sounds().play("Glass");
    if (prefs.focusNotify())
        Notifier::shared().post("Focus session complete", completionNotificationBody(session), false);
    if (!live) return;
    using P = ClosedPresentation;
    Peek peek;
    peek.left = P::Icon{"checkmark.circle.fill", P::Tint::green};
    peek.right = P::Text{std::to_string(roundedMinutes(session.duration)) + "m", P::Tint::green};
    peek.caption = P::Caption{"Focus complete", session.label};
    live->show(peek, 6);
}

}  // namespace brimlet
