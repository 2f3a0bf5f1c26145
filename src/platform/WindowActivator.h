#pragma once

#include <cstdint>
#include <vector>

namespace brimlet {

// Brings another application's window to the front, found by its process.
class WindowActivator {
public:
    virtual ~WindowActivator() = default;

    // Asks the window manager to activate a window of the first process in
    // `pids` that has one; false when none has a window or there is no display.
    virtual bool activateWindowOf(const std::vector<int32_t>& pids) = 0;
};

}  // namespace brimlet
