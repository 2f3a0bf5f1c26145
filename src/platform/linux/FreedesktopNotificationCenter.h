#pragma once

#include <QDBusConnection>

#include "platform/NotificationCenter.h"

namespace brimlet {

// org.freedesktop.Notifications on the session bus. Available while the name
// has an owner or the bus can start its daemon; a post lets the bus start it.
class FreedesktopNotificationCenter final : public NotificationCenter {
public:
    // The session bus unless told otherwise (tests bring a bus of their own).
    explicit FreedesktopNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus()) : bus_(std::move(bus)) {}

    bool isAvailable() override;
    void post(const std::string& title, const std::string& body, bool sound) override;

    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";

private:
    QDBusConnection bus_;
};

}  // namespace brimlet
