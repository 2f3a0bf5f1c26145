/*
 * Binds slots to key combinations and actions, and keeps what is registered at the system apart
 * from what is bound. Registering a slot records the binding and activates it unless suspended.
 * Suspending drops just the system registrations, and resuming activates each recorded binding
 * again. A press arrives by id through the service's callback and is carried to a later event loop
 * turn, where the slot's action is looked up and run.
 */
#include "app/kit/HotKeyCenter.h"

#include <QCoreApplication>
#include <QTimer>
#include <string>

#include "platform/Platform.h"
#include "platform/SystemLog.h"

namespace brimlet {

std::optional<HotKeyCenter::Slot> HotKeyCenter::slot(uint32_t rawValue) {
    // The bounds match the enumerators, so the cast below yields a named slot; 0 and 6 give
    // nullopt.
    if (rawValue < 1 || rawValue > 5) return std::nullopt;
    return static_cast<Slot>(rawValue);
}

HotKeyCenter& HotKeyCenter::shared() {
    static HotKeyCenter* center = new HotKeyCenter(Platform::hotKeys());  // lives for the process
    return *center;
}

HotKeyCenter::HotKeyCenter(HotKeyService& service) : service_(service) {}

// Clearing the flag makes presses already queued do nothing, and the callback is removed because
// it captures `this`.
HotKeyCenter::~HotKeyCenter() {
    *alive_ = false;
    for (const auto& [slot, ref] : refs_) service_.unregisterHotKey(ref);
    if (eventHandlerInstalled_) service_.onPressed = nullptr;
}

void HotKeyCenter::registerSlot(Slot slot, const std::optional<KeyCombo>& combo, std::function<void()> handler) {
    // Frees the slot's id first, as the new combination is registered under the same one.
    unregister(slot);
    if (!combo) return;
    installHandlerIfNeeded();
    handlers_[slot] = std::move(handler);
    combos_[slot] = *combo;
    if (!isSuspended_) activate(slot, *combo);
}

void HotKeyCenter::unregister(Slot slot) {
    if (auto found = refs_.find(slot); found != refs_.end()) {
        service_.unregisterHotKey(found->second);
        refs_.erase(found);
    }
    handlers_.erase(slot);
    combos_.erase(slot);
}

void HotKeyCenter::suspend() {
    if (isSuspended_) return;
    isSuspended_ = true;
    for (const auto& [slot, ref] : refs_) service_.unregisterHotKey(ref);
    refs_.clear();
}

void HotKeyCenter::resume() {
    if (!isSuspended_) return;
    isSuspended_ = false;
    for (const auto& [slot, combo] : combos_) activate(slot, combo);
}

void HotKeyCenter::fire(uint32_t id) {
    auto which = slot(id);
    if (!which) return;
    auto found = handlers_.find(*which);
    if (found != handlers_.end() && found->second) found->second();
}

void HotKeyCenter::activate(Slot slot, const KeyCombo& combo) {
    uint32_t id = static_cast<uint32_t>(slot);
    int status = service_.registerHotKey(id, combo);
    // Zero means success. A refused slot stays out of refs_, so it is not unregistered later, and
    // the next resume tries it again.
    if (status == 0) {
        refs_[slot] = id;
        return;
    }
    SystemLog::write("BrimletBrimlet: could not register hotkey " + combo.displayString() + " (" +
                     std::to_string(status) + ")");
}

void HotKeyCenter::installHandlerIfNeeded() {
    if (eventHandlerInstalled_) return;
    eventHandlerInstalled_ = true;
    // The action never runs inside the system's callback: it runs on a later
    // main-thread turn, so a slot rebound in between runs its new action.
    std::weak_ptr<bool> alive = alive_;
    service_.onPressed = [this, alive](uint32_t id) {
        QTimer::singleShot(0, QCoreApplication::instance(), [this, alive, id] {
            if (auto living = alive.lock(); living && *living) fire(id);
        });
    };
}

}  // namespace brimlet
