#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/PowerSources.h"

namespace brimlet {

// The internal battery's state for the views, read once at start and again
// on every change the system signals, and the two events the container turns
// into peeks: mains power coming or going, and a low battery (at most one
// warning at 20 % and one at 10 % between two connections to mains). The
// first read never counts as a change and never warns. Main thread only.
class BatteryMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(int level READ level NOTIFY changed)
public:
    explicit BatteryMonitor(PowerSources& sources, QObject* parent = nullptr);
    ~BatteryMonitor() override;

    // Reads, then follows the system's change signal.
    void start();
    void refresh();

    bool hasBattery() const { return hasBattery_; }
    int level() const { return level_; }  // 0 to 100
    bool isCharging() const { return isCharging_; }
    bool isPluggedIn() const { return isPluggedIn_; }
    bool isCharged() const { return isCharged_; }
    std::optional<int> minutesRemaining() const { return minutesRemaining_; }

    // One line for the widget ("Charging · 1h 05m to full", "45m remaining").
    std::string statusText() const;
    // 125 minutes: "2h 05m"; 45: "45m".
    static std::string format(int minutes);
    // A reported percentage as a level: rounded, halves away from zero, in 0-100.
    static int levelFromPercentage(double percentage);

    std::function<void(bool pluggedIn, int level)> onPowerSourceChange;
    std::function<void(int level)> onLowBattery;

Q_SIGNALS:
    void changed();

private:
    void apply(const std::optional<PowerSourceReading>& reading);

    PowerSources& sources_;
    bool hasBattery_ = false;
    int level_ = 100;
    bool isCharging_ = false;
    bool isPluggedIn_ = false;
    bool isCharged_ = false;
    std::optional<int> minutesRemaining_;
    bool loaded_ = false;
    int lastWarning_ = 101;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace brimlet
