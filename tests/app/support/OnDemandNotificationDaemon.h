#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/TestSupport.h"

namespace brimlet::test {

// A private session bus on which org.freedesktop.Notifications has no owner
// but is activatable, as desktops install their daemons: the first call
// starts the test daemon, which logs each Notify ("summary<TAB>body") to
// `log()`. The bus is exported under `variable` while this lives.
class OnDemandNotificationDaemon {
public:
    OnDemandNotificationDaemon(const std::string& daemonExecutable, const std::string& variable) {
        writeFile(services_ / "org.freedesktop.Notifications.service",
                  "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=" + daemonExecutable + " " +
                      log().string() + "\n");
        bus_.emplace(variable, services_.path());
    }
    bool running() const { return bus_ && bus_->running(); }
    const std::string& address() const { return bus_->address(); }
    std::filesystem::path log() const { return services_ / "notified.log"; }
    // What the daemon logged so far ("" before its start).
    std::string logged() const { return std::filesystem::exists(log()) ? readFile(log()) : std::string(); }

private:
    TempDir services_;
    std::optional<PrivateSessionBus> bus_;
};

}  // namespace brimlet::test
