#pragma once

#include "platform/NotificationCenter.h"

namespace brimlet {

// org.freedesktop.Notifications on the session bus. Available while the name
// has an owner; it is never activated, so no daemon is started on our behalf.
class FreedesktopNotificationCenter final : public NotificationCenter {
public:
    bool isAvailable() override;
    void post(const std::string& title, const std::string& body, bool sound) override;

    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";
};

}  // namespace brimlet
