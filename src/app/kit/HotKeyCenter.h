#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/settings/SettingTypes.h"

namespace brimlet {

class HotKeyService;

// Up to five system-wide shortcuts bound to actions of the application. A
// binding is kept while suspended and made live again on resume; a refused
// system registration is logged and leaves the slot bound but silent.
class HotKeyCenter {
public:
    // The raw value is the hot key's id at the system.
    enum class Slot : uint32_t { toggle = 1, clipboard = 2, tray = 3, focus = 4, bookmark = 5 };
    static std::optional<Slot> slot(uint32_t rawValue);

    // The instance over the platform's hot-key service.
    static HotKeyCenter& shared();
    explicit HotKeyCenter(HotKeyService& service);
    ~HotKeyCenter();

    // Replaces whatever the slot had; no combination leaves it unbound.
    void registerSlot(Slot slot, const std::optional<KeyCombo>& combo, std::function<void()> handler);
    void unregister(Slot slot);
    void suspend();
    void resume();

    bool isSuspended() const { return isSuspended_; }
    bool isBound(Slot slot) const { return combos_.contains(slot); }
    // Registered at the system now.
    bool isLive(Slot slot) const { return refs_.contains(slot); }
    bool hasEventHandler() const { return eventHandlerInstalled_; }

    // Runs the action of the slot whose raw value is the id; other ids do nothing.
    void fire(uint32_t id);

    HotKeyCenter(const HotKeyCenter&) = delete;
    HotKeyCenter& operator=(const HotKeyCenter&) = delete;

private:
    void activate(Slot slot, const KeyCombo& combo);
    void installHandlerIfNeeded();

    HotKeyService& service_;
    std::map<Slot, uint32_t> refs_;
    std::map<Slot, std::function<void()>> handlers_;
    std::map<Slot, KeyCombo> combos_;
    bool eventHandlerInstalled_ = false;
    bool isSuspended_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace brimlet
