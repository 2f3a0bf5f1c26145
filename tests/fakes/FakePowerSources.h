#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "platform/PowerSources.h"

namespace brimlet::test {

// Answers every read at once with `reading`; change() signals a change.
class FakePowerSources final : public PowerSources {
public:
    void read(Reply reply) override {
        ++reads;
        reply(reading);
    }
    void setChangeHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    void change() {
        if (handler_) handler_();
    }
    bool hasChangeHandler() const { return static_cast<bool>(handler_); }

    std::optional<PowerSourceReading> reading;
    int reads = 0;

private:
    std::function<void()> handler_;
};

}  // namespace brimlet::test
