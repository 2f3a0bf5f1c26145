#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace brimlet {

// Holds that keep the machine from going idle: the screen saver's inhibit for
// the display, the session manager's idle inhibit for the system. A user's own
// suspend (lid, menu) is never blocked.
class PowerAssertions {
public:
    enum class Kind {
        display,  // the display stays on, and with it the machine
        system,   // the machine stays awake; the display may blank
    };
    using Hold = uint64_t;  // never 0
    using Reply = std::function<void(std::optional<Hold>)>;

    virtual ~PowerAssertions() = default;

    // Asks for a hold named `reason` (shown in the desktop's list of
    // inhibitors). `reply` gets the hold, or nothing when it was refused or the
    // service did not answer in time; always on the main thread, possibly
    // before acquire returns.
    virtual void acquire(Kind kind, const std::string& reason, Reply reply) = 0;
    // Releases a hold; unknown holds are ignored.
    virtual void release(Hold hold) = 0;
    // Called after the machine woke from sleep; one handler (the keep-awake
    // controller's), replaced by each call.
    virtual void setWakeHandler(std::function<void()> handler) = 0;
};

}  // namespace brimlet
