#pragma once

#include <functional>
#include <string>

#include "app/panel/ServiceEnvironment.h"

class QMimeData;

namespace brimlet {

class Preferences;
class LiveActivityCenter;

// What every panel draws on and acts through. Services that have not landed
// yet leave their entries empty.
struct PanelServices {
    Preferences& prefs;
    LiveActivityCenter& live;

    // Now playing: the current title, and skipping tracks.
    std::function<std::string()> nowPlayingTitle;
    std::function<void()> nextTrack;
    std::function<void()> previousTrack;
    // The tray takes what is dropped on a panel.
    std::function<void(const QMimeData&)> dropToTray;
    // A panel opened (the reminders sync refreshes when due).
    std::function<void()> brimletOpened;
    // Pointer-device feedback; the shared haptics unless a test replaces them.
    std::function<void()> tap;
    std::function<void()> levelChange;
    // The shared services by type: the same objects the settings window and
    // the snapshot scenes get. Empty in panels built without the container.
    ServiceEnvironment environment{};
};

}  // namespace brimlet
