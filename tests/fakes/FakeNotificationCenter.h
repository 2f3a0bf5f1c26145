/*
 * Collects posted notifications in order. post() records even while `available` is false, so a
 * test can notice a caller that posts without heeding isAvailable().
 */
#pragma once

#include <string>
#include <vector>

#include "platform/NotificationCenter.h"

namespace brimlet::test {

class FakeNotificationCenter final : public NotificationCenter {
public:
    struct Posted {
        std::string title;
        std::string body;
        bool sound = false;
    };

    bool isAvailable() override { return available; }
    void post(const std::string& title, const std::string& body, bool sound) override {
        posted.push_back({title, body, sound});
    }

    bool available = true;
    std::vector<Posted> posted;
};

}  // namespace brimlet::test
