#pragma once

#include <cstddef>
#include <tuple>

namespace brimlet {

class AppServices;
class Preferences;
class LiveActivityCenter;
class NowPlayingService;
class FocusController;
class TrayStore;
class CalendarService;
class CameraController;
class LauncherStore;
class BatteryMonitor;
class TaskStore;
class NotesStore;
class ClipboardMonitor;
class AgentMonitor;
class RemindersSync;
class WeatherService;
class FocusSoundPlayer;
class KeepAwakeController;
class BookmarkStore;
class ScreenshotWatcher;

// The shared services every view finds by type: the panel, the settings
// window and the snapshot scenes all get the same objects from the one
// container. A service that is not built is absent, and the views that need
// it show their controls disabled.
class ServiceEnvironment {
public:
    ServiceEnvironment() = default;
    // The container's objects; none is copied, their lifetime is the container's.
    // Defined with the container, in the shell.
    static ServiceEnvironment from(AppServices& services);

    // The object of that type, or null when it is not built.
    template <class T>
    T* find() const {
        return std::get<T*>(objects_);
    }
    template <class T>
    ServiceEnvironment& set(T* object) {
        std::get<T*>(objects_) = object;
        return *this;
    }
    // In the fixed order of the environment.
    static constexpr size_t count = 19;

    friend bool operator==(const ServiceEnvironment&, const ServiceEnvironment&) = default;

private:
    std::tuple<Preferences*, LiveActivityCenter*, NowPlayingService*, FocusController*, TrayStore*, CalendarService*,
               CameraController*, LauncherStore*, BatteryMonitor*, TaskStore*, NotesStore*, ClipboardMonitor*,
               AgentMonitor*, RemindersSync*, WeatherService*, FocusSoundPlayer*, KeepAwakeController*, BookmarkStore*,
               ScreenshotWatcher*>
        objects_{};
    static_assert(std::tuple_size_v<decltype(objects_)> == count);
};

}  // namespace brimlet
