#pragma once

#include <QObject>
#include <functional>

#include "app/kit/RepeatingTimer.h"

class QDBusServiceWatcher;

namespace brimlet {

class X11SelectionWatch;

// Whether the desktop shows status icons: a StatusNotifierItem host, or an
// XEmbed tray. Stock GNOME has neither, so the icon and its menu cannot
// appear there; the views that mention the icon say so.
class TrayAvailability : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool available READ isAvailable NOTIFY availableChanged)
public:
    // The one instance, over QSystemTrayIcon::isSystemTrayAvailable(),
    // made by the application at launch.
    static TrayAvailability& shared();
    // The one instance if it was made (not in the snapshot mode, which asks
    // no desktop), else nothing.
    static TrayAvailability* existing();
    // Asks `probe` now and whenever a tray may have come or gone.
    explicit TrayAvailability(std::function<bool()> probe, QObject* parent = nullptr);
    ~TrayAvailability() override;

    bool isAvailable() const { return available_; }
    // Whether the desktop is asked on a timer (nothing reports a tray's coming).
    bool polls() const { return poll_.isRunning(); }
    // Tests stand in for the desktop.
    void setProbe(std::function<bool()> probe);

public Q_SLOTS:
    // Asks the probe again; announces a change.
    void recheck();

Q_SIGNALS:
    void availableChanged(bool available);

private:
    std::function<bool()> probe_;
    bool available_ = false;
    QDBusServiceWatcher* watcher_ = nullptr;
    // XEmbed trays announce themselves only to X clients that watch for them;
    // the poll runs only where the X server cannot be watched.
    X11SelectionWatch* trayManager_ = nullptr;
    RepeatingTimer poll_;
};

}  // namespace brimlet
