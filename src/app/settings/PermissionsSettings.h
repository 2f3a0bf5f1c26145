#pragma once

#include <QTimer>
#include <filesystem>

#include "app/kit/SettingsForm.h"

namespace brimlet {

class CalendarService;
class CameraController;
class NowPlayingService;
class PermissionRow;

// What the application may use here, each with its state, read again every
// 2 s while shown: the calendars folder, a camera device, the notification
// daemon, synthetic input (XTest) and the media players.
class PermissionsSettings : public SettingsForm {
    Q_OBJECT
public:
    PermissionsSettings(Preferences& prefs, CalendarService* calendar, CameraController* camera,
                        NowPlayingService* media, QWidget* parent = nullptr);

    // Re-reads the states the services do not publish themselves.
    void update();
    PermissionRow* row(const QString& title) const;
    // Where cameras appear; tests point it elsewhere.
    static std::filesystem::path& deviceFolder();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer refresh_;
    CalendarService* calendar_;
};

}  // namespace brimlet
