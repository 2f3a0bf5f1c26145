#pragma once

#include <cstdint>
#include <functional>

#include "core/settings/SettingTypes.h"

namespace brimlet {

// System-wide key grabs. An id names one registration; a press of its
// combination, whichever application is in front, reports the id.
class HotKeyService {
public:
    virtual ~HotKeyService() = default;

    // Takes the combination at the system under the id: 0 on success, else the
    // system's status number (on X11 the X error code, BadAccess 10 when another
    // client holds the combination; -1 when the key does not exist here).
    virtual int registerHotKey(uint32_t id, const KeyCombo& combo) = 0;
    virtual void unregisterHotKey(uint32_t id) = 0;

    // Called on the main thread with the id of each press.
    std::function<void(uint32_t id)> onPressed;
};

}  // namespace brimlet
