/*
 * Keeps a list of callbacks and calls them with a value, each registration tied to a handle that
 * ends it. The list sits in a shared State, which the handle's cancel function reaches by weak
 * pointer and id, so it does not keep the list alive. Whoever subscribes must hold the returned
 * Subscription, since dropping it unsubscribes at once.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace brimlet {

// Ends a subscription when destroyed (or on cancel()). Safe to outlive the signal.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    // A moved-from std::function is left in an unspecified state, so exchange empties it outright;
    // otherwise both handles might cancel.
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        // cancel_ is emptied before the call, so a second or nested cancel() finds nothing to run.
        if (auto f = std::exchange(cancel_, nullptr)) f();
    }

private:
    std::function<void()> cancel_;
};

// A plain change callback list for core types that the application observes.
// Subscribers may unsubscribe (or subscribe) while a value is being emitted.
template <class... Args>
class Signal {
public:
    using Slot = std::function<void(const Args&...)>;

    [[nodiscard]] Subscription subscribe(Slot slot) {
        uint64_t id = state_->nextID++;
        state_->slots.emplace_back(id, std::make_shared<Slot>(std::move(slot)));
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto state = weak.lock())
                std::erase_if(state->slots, [id](const auto& entry) { return entry.first == id; });
        });
    }

    void emit(const Args&... args) const {
        // The copy keeps the loop valid when a slot changes the list, and its shared pointers keep
        // a slot alive that unsubscribes itself while running. A slot added meanwhile waits for
        // the next emission.
        auto snapshot = state_->slots;
        for (const auto& [id, slot] : snapshot) {
            bool stillSubscribed = std::any_of(state_->slots.begin(), state_->slots.end(),
                                               [id = id](const auto& entry) { return entry.first == id; });
            if (stillSubscribed) (*slot)(args...);
        }
    }

    size_t subscriberCount() const { return state_->slots.size(); }

private:
    struct State {
        uint64_t nextID = 1;
        std::vector<std::pair<uint64_t, std::shared_ptr<Slot>>> slots;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace brimlet
