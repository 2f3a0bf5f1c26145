/*
 * Delivers the battery state through a callback, from UPower over D-Bus when it answers and from
 * sysfs otherwise. read() chains two asynchronous calls, the manager's OnBattery and then the
 * display device's properties, and fromUPower() merges them into one reading. Without a bus, or
 * when the first call fails, readSysfs() answers instead. UPower's change signals and the sysfs
 * timer both end in propertiesChanged(), which tells the handler that something may have changed
 * but passes no reading.
 */
#include "platform/linux/UPowerPowerSources.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <charconv>
#include <fstream>
#include <string>
#include <system_error>

namespace brimlet {

namespace {

const QString service = QStringLiteral("org.freedesktop.UPower");
const QString managerPath = QStringLiteral("/org/freedesktop/UPower");
const QString displayDevicePath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Only builds the message; the caller sends it and sets the timeout.
QDBusMessage getAll(const QString& path, const QString& interface) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("GetAll"));
    call << interface;
    return call;
}

// Seconds as whole minutes; -1 when unknown (UPower reports 0 then).
int minutes(const QVariant& seconds) {
    // A missing property arrives as an invalid QVariant, fails the conversion and so counts as
    // unknown.
    bool ok = false;
    qlonglong value = seconds.toLongLong(&ok);
    if (!ok || value <= 0) return -1;
    // 5400 seconds give 90, and 59 give 0, which is distinct from the unknown -1. The cap keeps
    // the result within an int.
    return static_cast<int>(std::min<qlonglong>(value / 60, 1'000'000));
}

std::optional<std::string> firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    // A missing or empty file gives nothing, while a blank first line gives an empty string.
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

std::optional<double> number(const std::filesystem::path& file) {
    auto text = firstLine(file);
    if (!text) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole line must be a number: "85" passes, "85%" does not.
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

}  // namespace

UPowerPowerSources::UPowerPowerSources(std::filesystem::path sysfsRoot) : sysfsRoot_(std::move(sysfsRoot)) {
    // Only configured here; the timer starts when sysfs has to stand in for UPower. The very
    // coarse type lets the system group wake-ups, as exact timing does not matter.
    sysfsPoll_.setInterval(sysfsPollMilliseconds);
    sysfsPoll_.setTimerType(Qt::VeryCoarseTimer);
    connect(&sysfsPoll_, &QTimer::timeout, this, &UPowerPowerSources::propertiesChanged);
}

// Clears the flag before members and child watchers are destroyed, so a device reply that still
// comes through is not passed on.
UPowerPowerSources::~UPowerPowerSources() {
    *alive_ = false;
}

std::filesystem::path UPowerPowerSources::defaultSysfsRoot() {
    return "/sys/class/power_supply";
}

PowerSourceReading UPowerPowerSources::fromUPower(const QVariantMap& device, bool onBattery) {
    PowerSourceReading reading;
    // A missing PowerSupply property counts as true, but a missing Type or IsPresent means no
    // battery.
    reading.hasBattery = device.value(QStringLiteral("Type")).toUInt() == 2 &&
                         device.value(QStringLiteral("IsPresent")).toBool() &&
                         device.value(QStringLiteral("PowerSupply"), true).toBool();
    reading.percentage = device.value(QStringLiteral("Percentage")).toDouble();
    uint state = device.value(QStringLiteral("State")).toUInt();
    // Every state other than these two leaves both flags false.
    reading.charging = state == 1;
    reading.charged = state == 4;
    // Taken from the manager, not from the battery's state, so a full or idle battery on mains
    // still reads as plugged in.
    reading.pluggedIn = !onBattery;
    reading.minutesToEmpty = minutes(device.value(QStringLiteral("TimeToEmpty")));
    reading.minutesToFull = minutes(device.value(QStringLiteral("TimeToFull")));
    return reading;
}

std::optional<PowerSourceReading> UPowerPowerSources::fromSysfs(const std::filesystem::path& root) {
    std::error_code error;
    std::filesystem::directory_iterator entries(root, error);
    // Only a folder that cannot be listed gives nothing; an empty one still gives a reading with
    // its default values.
    if (error) return std::nullopt;
    std::vector<std::filesystem::path> supplies;
    for (const auto& entry : entries) supplies.push_back(entry.path());
    // Directory order is unspecified; sorting makes the first battery the same on each read, BAT0
    // before BAT1.
    std::sort(supplies.begin(), supplies.end());

    PowerSourceReading reading;
    bool sawMains = false;
    bool mainsOnline = false;
    // The loop goes on after a battery is found, because a mains supply may sort behind it.
    for (const auto& supply : supplies) {
        auto type = firstLine(supply / "type").value_or("");
        if (type == "Mains" || type == "USB") {
            sawMains = true;
            // One online supply is enough, and one without a readable online file counts as
            // offline.
            mainsOnline = mainsOnline || number(supply / "online").value_or(0) >= 1;
            continue;
        }
        // A mouse's or headset's battery has the scope "Device".
        if (type != "Battery" || firstLine(supply / "scope") == "Device" || reading.hasBattery) continue;
        // A battery without this file counts as present; only a value below 1 rules it out.
        if (number(supply / "present").value_or(1) < 1) continue;
        reading.hasBattery = true;
        // The kernel's own percentage is preferred, then the energy ratio, then the charge ratio:
        // 30000000 of 40000000 gives 75. The lower limit of 1.0 avoids dividing by zero. With none
        // of these files the percentage keeps its default.
        if (auto capacity = number(supply / "capacity")) {
            reading.percentage = *capacity;
        } else if (auto now = number(supply / "energy_now"), full = number(supply / "energy_full"); now && full) {
            reading.percentage = *now / std::max(*full, 1.0) * 100;
        } else if (auto now = number(supply / "charge_now"), full = number(supply / "charge_full"); now && full) {
            reading.percentage = *now / std::max(*full, 1.0) * 100;
        }
        auto status = firstLine(supply / "status").value_or("");
        reading.charging = status == "Charging";
        reading.charged = status == "Full";
        // A first guess from the battery alone: any status but "Discharging", even a missing one,
        // counts as plugged in.
        reading.pluggedIn = status != "Discharging";
        if (auto seconds = number(supply / "time_to_empty_now"); seconds && *seconds > 0)
            reading.minutesToEmpty = static_cast<int>(*seconds / 60);
        if (auto seconds = number(supply / "time_to_full_now"); seconds && *seconds > 0)
            reading.minutesToFull = static_cast<int>(*seconds / 60);
    }
    // A mains supply, if there was one, overrules the guess: a battery that discharges while the
    // adapter is online still reads as plugged in.
    if (sawMains) reading.pluggedIn = mainsOnline;
    return reading;
}

void UPowerPowerSources::read(Reply reply) {
    QDBusConnection bus = QDBusConnection::systemBus();
    // On this path the reply runs before read() returns; with a bus it comes later from the event
    // loop, so callers must cope with both.
    if (!bus.isConnected()) return readSysfs(reply);
    QDBusMessage call = getAll(managerPath, service);
    call.setAutoStartService(true);
    std::weak_ptr<bool> alive = alive_;
    auto* manager = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMilliseconds), this);
    connect(manager, &QDBusPendingCallWatcher::finished, this, [this, alive, reply, bus](QDBusPendingCallWatcher* w) {
        // Deleted later because the watcher is still emitting the signal being handled.
        w->deleteLater();
        QDBusPendingReply<QVariantMap> managerReply = *w;
        // A timeout is an error too, so a silent UPower delays the sysfs reading by up to three
        // seconds.
        if (managerReply.isError()) return readSysfs(reply);
        // UPower has answered and signals its own changes; a later fallback starts the poll again.
        sysfsPoll_.stop();
        bool onBattery = managerReply.value().value(QStringLiteral("OnBattery")).toBool();
        auto* device = new QDBusPendingCallWatcher(
            bus.asyncCall(getAll(displayDevicePath, QStringLiteral("org.freedesktop.UPower.Device")),
                          callTimeoutMilliseconds),
            this);
        connect(device, &QDBusPendingCallWatcher::finished, this,
                [alive, reply, onBattery](QDBusPendingCallWatcher* d) {
                    d->deleteLater();
                    if (auto living = alive.lock(); !living || !*living) return;
                    QDBusPendingReply<QVariantMap> deviceReply = *d;
                    // Keeps what the manager already told: the power state is known even if the
                    // battery's details are not.
                    if (deviceReply.isError()) return reply(PowerSourceReading{.pluggedIn = !onBattery});
                    reply(fromUPower(deviceReply.value(), onBattery));
                });
    });
}

// The poll runs only with a handler to tell. A running timer is left alone, since starting it
// again resets its minute, and frequent reads could then keep it from ever firing.
void UPowerPowerSources::readSysfs(const Reply& reply) {
    // Without UPower nothing signals a change: read again now and then.
    if (handler_ && !sysfsPoll_.isActive()) sysfsPoll_.start();
    reply(fromSysfs(sysfsRoot_));
}

void UPowerPowerSources::setChangeHandler(std::function<void()> handler) {
    handler_ = std::move(handler);
    // The handler is replaced on each call, but the bus subscription is made once; a second one
    // would report each change twice.
    if (watching_) return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // watching_ stays false here, so a later call tries the bus again.
        sysfsPoll_.start();
        return;
    }
    // Both objects are needed: OnBattery belongs to the manager, charge and times to the display
    // device.
    for (const QString& path : {managerPath, displayDevicePath})
        bus.connect(service, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                    SLOT(propertiesChanged()));
    watching_ = true;
}

void UPowerPowerSources::propertiesChanged() {
    // The handler may be empty, and a change is then ignored.
    if (handler_) handler_();
}

}  // namespace brimlet
