/*
 * Lists six permissions as rows and rebuilds their models from live state on each refresh.
 * Refreshes come from the change signals of the three services and from a timer that runs only
 * while the pane is shown, for states such as device nodes that no signal reports. The constructor
 * creates the rows, registers the refresh and connects its triggers; the show and hide events
 * start and stop the timer.
 */
#include "app/settings/PermissionsSettings.h"

#include <sys/stat.h>

#include "app/calendar/CalendarService.h"
#include "app/kit/AccessibilityPermission.h"
#include "app/kit/Notifier.h"
#include "app/kit/SystemSettings.h"
#include "app/panel/CameraController.h"
#include "app/panel/NowPlayingService.h"
#include "app/settings/CalendarSettings.h"
#include "app/settings/PermissionRow.h"

namespace brimlet {

namespace {
// A video device node (V4L2), as the camera back end opens them.
bool hasCameraDevice(const std::filesystem::path& folder) {
    // Passing an error code makes a folder that cannot be opened an empty range instead of an
    // exception, so the answer is then no camera.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.path().filename().string().starts_with("video")) continue;
        struct stat info {};
        // The name alone is not enough: a plain file or directory called "video0" is passed over,
        // since only a character device counts. stat follows links, so a link to such a device
        // counts too.
        if (::stat(entry.path().c_str(), &info) == 0 && S_ISCHR(info.st_mode)) return true;
    }
    return false;
}
}  // namespace

// Returns a reference to the one shared path, so assigning to it changes where the next refresh
// looks.
std::filesystem::path& PermissionsSettings::deviceFolder() {
    static std::filesystem::path folder = "/dev";
    return folder;
}

PermissionsSettings::PermissionsSettings(Preferences& p, CalendarService* calendar, CameraController* camera,
                                         NowPlayingService* media, QWidget* parent)
    : SettingsForm(p, parent), calendar_(calendar) {
    section();
    auto* calendars = new PermissionRow;
    auto* reminders = new PermissionRow;
    auto* cameraRow = new PermissionRow;
    auto* notifications = new PermissionRow;
    auto* accessibility = new PermissionRow;
    auto* automation = new PermissionRow;
    for (PermissionRow* row : {calendars, reminders, cameraRow, notifications, accessibility, automation}) addRow(row);
    footer(QStringLiteral("Everything BrimletBrimlet stores stays on this computer."));

    // Captures by value because the closure runs long after the constructor's locals, the row
    // pointers among them, are gone.
    onRefresh([=] {
        CalendarSettings::describeAccess(calendar, calendars, reminders, true);

        bool device = hasCameraDevice(deviceFolder());
        PermissionRow::Model c;
        c.title = "Camera";
        c.symbol = "camera";
        c.granted = device && camera && camera->authorization() == CameraController::Access::authorized;
        c.detail = device ? "Mirror: check yourself before a call. Video never leaves this computer."
                          : "Mirror: no camera is connected.";
        // With no camera there is nothing to allow.
        if (device) c.openSettings = [] { SystemSettings::open("Privacy_Camera"); };
        cameraRow->setModel(c);

        PermissionRow::Model n;
        n.title = "Notifications";
        n.symbol = "bell.badge";
        n.granted = Notifier::shared().isAvailable();
        n.detail = n.granted ? "Focus session and task reminder alerts."
                             : "Focus session and task reminder alerts need a notification service, and none runs.";
        if (!n.granted)
            n.request = [] {
                // Asked again at the click, since the service may have come or gone after the
                // model was built.
                if (Notifier::shared().isAvailable()) Notifier::shared().requestAuthorization();
            };
        notifications->setModel(n);

        PermissionRow::Model a;
        a.title = "Accessibility";
        a.symbol = "accessibility";
        a.granted = AccessibilityPermission::isTrusted();
        a.detail = "Optional: paste clipboard items straight into the app in front.";
        if (!a.granted) a.request = [] { AccessibilityPermission::requestTrust(); };
        accessibility->setModel(a);

        PermissionRow::Model m;
        m.title = "Automation (Spotify, GNOME Music)";
        m.symbol = "music.note";
        // Only a reported denial clears this; with no media service the row reads as allowed. The
        // callback below is set either way, as the row hides its button once granted.
        m.granted = !(media && media->automationDenied());
        m.detail = "Optional fallback for reading and controlling playback.";
        m.openSettings = [] { SystemSettings::open("Privacy_Automation"); };
        automation->setModel(m);
    });
    follow(calendar, &CalendarService::changed);
    follow(camera, &CameraController::changed);
    follow(media, &NowPlayingService::changed);
    refresh_.setInterval(2000);
    connect(&refresh_, &QTimer::timeout, this, &PermissionsSettings::update);
    finish();
}

// Matches the object name that setModel takes from the title, such as "Camera"; null if no row has
// it.
PermissionRow* PermissionsSettings::row(const QString& title) const {
    return findChild<PermissionRow*>(title);
}

// The calendar status is renewed first so that the rows rebuilt afterwards show the new one.
void PermissionsSettings::update() {
    if (calendar_) calendar_->refreshStatus();
    refreshNow();
}

void PermissionsSettings::showEvent(QShowEvent* event) {
    if (calendar_) calendar_->refreshStatus();
    SettingsForm::showEvent(event);
    refresh_.start();
}

void PermissionsSettings::hideEvent(QHideEvent* event) {
    // Keeps a hidden pane from polling; the next show starts the timer again.
    refresh_.stop();
    SettingsForm::hideEvent(event);
}

}  // namespace brimlet
