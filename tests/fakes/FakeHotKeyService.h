#pragma once

#include <map>
#include <set>
#include <vector>

#include "platform/HotKeyService.h"

namespace brimlet::test {

// Records registrations; combinations listed in `taken` are refused with
// BadAccess, as when another client holds them.
class FakeHotKeyService final : public HotKeyService {
public:
    int registerHotKey(uint32_t id, const KeyCombo& combo) override {
        registrations.push_back({id, combo});
        for (const auto& refused : taken)
            if (refused == combo) return 10;
        live[id] = combo;
        return 0;
    }
    void unregisterHotKey(uint32_t id) override {
        unregistrations.push_back(id);
        live.erase(id);
    }
    // A key press as the system reports it.
    void press(uint32_t id) {
        if (onPressed) onPressed(id);
    }

    std::vector<std::pair<uint32_t, KeyCombo>> registrations;
    std::vector<uint32_t> unregistrations;
    std::map<uint32_t, KeyCombo> live;
    std::vector<KeyCombo> taken;
};

}  // namespace brimlet::test
