#pragma once

#include <string>

namespace brimlet {

// The desktop's notification service.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;

    // Whether a notification service is running now.
    virtual bool isAvailable() = 0;
    // Shows a notification at once; `sound` asks for the default sound.
    virtual void post(const std::string& title, const std::string& body, bool sound) = 0;
};

}  // namespace brimlet
