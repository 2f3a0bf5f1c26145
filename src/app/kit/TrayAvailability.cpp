/*
 * Tracks whether a status icon can be shown by asking a probe and announcing changed answers.
 * D-Bus signals, the X11 tray selection or, failing that, a timer merely prompt a new question;
 * the answer comes from the probe each time. All of them end in recheck(), which compares it with
 * the stored one.
 */
#include "app/kit/TrayAvailability.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/linux/X11SelectionWatch.h"

namespace brimlet {

namespace {
constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
}

namespace {
TrayAvailability*& sharedInstance() {
    static TrayAvailability* instance = nullptr;
    return instance;
}
}  // namespace

TrayAvailability& TrayAvailability::shared() {
    TrayAvailability*& instance = sharedInstance();
    // Made on first use and owned by the application object, which must exist by then.
    if (!instance)
        instance =
            new TrayAvailability([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, QCoreApplication::instance());
    return *instance;
}

TrayAvailability* TrayAvailability::existing() {
    return sharedInstance();
}

TrayAvailability::TrayAvailability(std::function<bool()> probe, QObject* parent)
    : QObject(parent), probe_(std::move(probe)) {
    // The first answer is stored without a signal; an empty probe counts as no tray.
    available_ = probe_ && probe_();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        watcher_ = new QDBusServiceWatcher(QString::fromLatin1(watcherService), bus,
                                           QDBusServiceWatcher::WatchForOwnerChange, this);
        // A host registers with the watcher a moment after the watcher appears.
        connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this] { QTimer::singleShot(500, this, &TrayAvailability::recheck); });
        // Connected by name through SLOT(), so recheck() has to stay a declared slot with that
        // spelling.
        for (const char* member : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            bus.connect(QString::fromLatin1(watcherService), QStringLiteral("/StatusNotifierWatcher"),
                        QStringLiteral("org.kde.StatusNotifierWatcher"), QString::fromLatin1(member), this,
                        SLOT(recheck()));
    }
    // An XEmbed tray takes its screen's tray selection: the server says when
    // it changes hands. Only without that is the desktop asked on a timer.
    trayManager_ = new X11SelectionWatch("_NET_SYSTEM_TRAY_S", true, this);
    connect(trayManager_, &X11SelectionWatch::ownerChanged, this,
            [this] { QTimer::singleShot(500, this, &TrayAvailability::recheck); });
    if (!trayManager_->isWatching()) poll_.start(5.0, 0.5, false, [this] { recheck(); });
}

TrayAvailability::~TrayAvailability() = default;

void TrayAvailability::recheck() {
    bool now = probe_ && probe_();
    // Repeated prompts with the same answer emit nothing: false, false, true gives one signal.
    if (now == available_) return;
    available_ = now;
    Q_EMIT availableChanged(now);
}

// Asks the new probe at once, so availableChanged may be emitted before this returns.
void TrayAvailability::setProbe(std::function<bool()> probe) {
    probe_ = std::move(probe);
    recheck();
}

}  // namespace brimlet
