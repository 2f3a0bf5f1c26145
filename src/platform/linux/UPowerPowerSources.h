#pragma once

#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/PowerSources.h"

namespace brimlet {

// UPower's DisplayDevice on the system bus (the one battery the desktop
// shows); without UPower, the kernel's /sys/class/power_supply, read again
// every minute since it signals nothing.
class UPowerPowerSources final : public QObject, public PowerSources {
    Q_OBJECT
public:
    explicit UPowerPowerSources(std::filesystem::path sysfsRoot = defaultSysfsRoot());
    ~UPowerPowerSources() override;

    void read(Reply reply) override;
    void setChangeHandler(std::function<void()> handler) override;

    static std::filesystem::path defaultSysfsRoot();
    // DisplayDevice's properties and UPower's OnBattery as a reading: a
    // battery is Type 2, present and a power supply.
    static PowerSourceReading fromUPower(const QVariantMap& device, bool onBattery);
    // The first present system battery of a power_supply folder; nothing when
    // the folder cannot be listed.
    static std::optional<PowerSourceReading> fromSysfs(const std::filesystem::path& root);

    static constexpr int callTimeoutMilliseconds = 3000;
    static constexpr int sysfsPollMilliseconds = 60'000;

private Q_SLOTS:
    void propertiesChanged();

private:
    void readSysfs(const Reply& reply);

    std::filesystem::path sysfsRoot_;
    std::function<void()> handler_;
    QTimer sysfsPoll_;
    bool watching_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace brimlet
