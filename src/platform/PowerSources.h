#pragma once

#include <functional>
#include <optional>

namespace brimlet {

// One reading of the machine's internal battery and its power source.
struct PowerSourceReading {
    bool hasBattery = false;
    double percentage = 0;  // as the system reports it; may lie outside 0-100
    bool pluggedIn = false;
    bool charging = false;
    bool charged = false;
    int minutesToEmpty = -1;  // -1: unknown
    int minutesToFull = -1;

    friend bool operator==(const PowerSourceReading&, const PowerSourceReading&) = default;
};

// The system's power-source information and its change signal.
class PowerSources {
public:
    using Reply = std::function<void(std::optional<PowerSourceReading>)>;

    virtual ~PowerSources() = default;

    // Reads the sources; `reply` gets nothing when no information is
    // available at all. Always on the main thread, possibly before read returns.
    virtual void read(Reply reply) = 0;
    // Called whenever the sources may have changed; one handler, replaced by each call.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

}  // namespace brimlet
