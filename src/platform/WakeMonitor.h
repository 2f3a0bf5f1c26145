#pragma once

#include <functional>

namespace brimlet {

// Tells when the computer wakes from sleep.
class WakeMonitor {
public:
    virtual ~WakeMonitor() = default;

    std::function<void()> onWake;
};

}  // namespace brimlet
