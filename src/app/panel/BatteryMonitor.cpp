/*
 * Turns power readings into battery state and alerts. start() reads once and then refreshes on
 * each change signal; every reading ends in apply(), which stores the new values, emits changed()
 * if something differs, and only then calls the two handlers. The `alive_` flag, held weakly by
 * the callbacks, keeps late replies away from a destroyed monitor.
 */
#include "app/panel/BatteryMonitor.h"

#include <QTimer>
#include <cmath>

namespace brimlet {

BatteryMonitor::BatteryMonitor(PowerSources& sources, QObject* parent) : QObject(parent), sources_(sources) {}

BatteryMonitor::~BatteryMonitor() {
    *alive_ = false;
    // `sources_` is only a reference, so it must outlive the monitor for this call to be valid.
    sources_.setChangeHandler({});
}

void BatteryMonitor::start() {
    refresh();
    std::weak_ptr<bool> alive = alive_;
    sources_.setChangeHandler([this, alive] {
        // Always on a later turn, so no caller of the system's signal sees a
        // callback of the container run inside it.
        QTimer::singleShot(0, this, [this, alive] {
            if (auto living = alive.lock(); living && *living) refresh();
        });
    });
}

void BatteryMonitor::refresh() {
    std::weak_ptr<bool> alive = alive_;
    sources_.read([this, alive](std::optional<PowerSourceReading> reading) {
        if (auto living = alive.lock(); living && *living) apply(reading);
    });
}

int BatteryMonitor::levelFromPercentage(double percentage) {
    // Clamping would let NaN through, and converting that to int is undefined.
    if (!std::isfinite(percentage)) return 0;
    // 19.5 becomes 20 and 104 becomes 100.
    return static_cast<int>(std::round(std::clamp(percentage, 0.0, 100.0)));
}

void BatteryMonitor::apply(const std::optional<PowerSourceReading>& reading) {
    // Without a reading the battery is hidden, but the other values and `loaded_` stay as they
    // were.
    if (!reading) {
        if (hasBattery_) {
            hasBattery_ = false;
            Q_EMIT changed();
        }
        return;
    }
    if (!reading->hasBattery) {
        // Also true on a first reading, when `hasBattery_` was false already.
        bool wasShown = hasBattery_ || !loaded_;
        hasBattery_ = false;
        loaded_ = true;
        if (wasShown) Q_EMIT changed();
        return;
    }
    int level = levelFromPercentage(reading->percentage);
    bool pluggedIn = reading->pluggedIn;
    bool sourceChanged = loaded_ && isPluggedIn_ != pluggedIn;
    int minutes = pluggedIn ? reading->minutesToFull : reading->minutesToEmpty;
    // Zero or negative minutes count as no estimate.
    std::optional<int> remaining = minutes >= 1 ? std::optional<int>(minutes) : std::nullopt;
    bool differs = !hasBattery_ || level != level_ || reading->charging != isCharging_ ||
                   reading->charged != isCharged_ || pluggedIn != isPluggedIn_ || remaining != minutesRemaining_;
    level_ = level;
    isCharging_ = reading->charging;
    isCharged_ = reading->charged;
    isPluggedIn_ = pluggedIn;
    minutesRemaining_ = remaining;
    bool wasLoaded = loaded_;
    hasBattery_ = true;
    loaded_ = true;
    if (differs) Q_EMIT changed();

    if (sourceChanged && onPowerSourceChange) onPowerSourceChange(pluggedIn, level);
    if (pluggedIn) {
        // Mains power rearms both warnings: 101 is above any level.
        lastWarning_ = 101;
    } else if (wasLoaded && level <= 20) {
        // On battery, levels 25, 18, 15, 9, 5 warn at 18, which sets 20, and at 9, which sets 10;
        // 15 and 5 find their step already used.
        if (lastWarning_ > 20) {
            lastWarning_ = 20;
            if (onLowBattery) onLowBattery(level);
        } else if (level <= 10 && lastWarning_ >= 11) {
            lastWarning_ = 10;
            if (onLowBattery) onLowBattery(level);
        }
    }
}

std::string BatteryMonitor::format(int minutes) {
    // 59 gives "59m", 60 gives "1h 00m".
    if (minutes > 59) {
        int rest = minutes % 60;
        return std::to_string(minutes / 60) + "h " + (rest < 10 ? "0" : "") + std::to_string(rest) + "m";
    }
    return std::to_string(minutes) + "m";
}

std::string BatteryMonitor::statusText() const {
    if (isPluggedIn_) {
        // A level of 100 counts as full even when the source does not report it charged.
        if (isCharged_ || level_ > 99) return "Fully charged";
        if (!isCharging_) return "Plugged in, not charging";
        if (!minutesRemaining_) return "Charging";
        return "Charging \u00B7 " + format(*minutesRemaining_) + " to full";
    }
    if (!minutesRemaining_) return "On battery";
    return format(*minutesRemaining_) + " remaining";
}

}  // namespace brimlet
