#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/PowerAssertions.h"

namespace brimlet::test {

// Grants or refuses holds at once, or keeps the replies for the test to give
// with answer(); records what is held.
class FakePowerAssertions final : public PowerAssertions {
public:
    struct Request {
        Kind kind;
        std::string reason;
        Reply reply;
    };

    void acquire(Kind kind, const std::string& reason, Reply reply) override {
        requests.push_back({kind, reason, reply});
        if (!deferReplies) answer(requests.size() - 1, !refuse);
    }
    void release(Hold hold) override {
        released.push_back(hold);
        held.erase(hold);
    }
    void setWakeHandler(std::function<void()> handler) override { wake = std::move(handler); }

    // Gives request `index` its reply: a new hold, or a refusal.
    void answer(size_t index, bool grant) {
        Reply reply = std::move(requests.at(index).reply);
        if (!reply) return;
        if (!grant) return reply(std::nullopt);
        Hold hold = nextHold++;
        held[hold] = requests.at(index).kind;
        reply(hold);
    }

    bool refuse = false;
    bool deferReplies = false;
    std::vector<Request> requests;
    std::map<Hold, Kind> held;
    std::vector<Hold> released;
    std::function<void()> wake;
    Hold nextHold = 1;
};

}  // namespace brimlet::test
