#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brimlet {

// Brings another application's window to the front, found by its process.
class WindowActivator {
public:
    virtual ~WindowActivator() = default;

    // Asks the window manager to activate a window of the first process in
    // `pids` that has one; false when none has a window or there is no display.
    virtual bool activateWindowOf(const std::vector<int32_t>& pids) = 0;
    // The display name of the application whose window that is ("Konsole",
    // "kitty"): by its desktop-file id, else its window class; nothing when
    // none of the processes has a window or there is no display.
    virtual std::optional<std::string> applicationNameOf(const std::vector<int32_t>& pids) = 0;
};

}  // namespace brimlet
