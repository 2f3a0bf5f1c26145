/*
 * Holds the login item's state in memory; while `failure` is set, setEnabled() returns that text
 * and leaves `enabled` as it was.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/LoginItem.h"

namespace brimlet::test {

class FakeLoginItem final : public LoginItem {
public:
    std::expected<void, std::string> setEnabled(bool value) override {
        if (failure) return std::unexpected(*failure);
        enabled = value;
        return {};
    }
    bool isEnabled() override { return enabled; }

    bool enabled = false;
    std::optional<std::string> failure;
};

}  // namespace brimlet::test
