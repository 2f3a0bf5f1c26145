#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QKeyEvent;

namespace brimlet {

// A key press as the shortcut recorder stores it: the stored virtual key
// code (through the hot keys' own key-code table), the Carbon bits of every
// modifier held and the key's label.
struct RecordedKey {
    std::optional<uint32_t> keyCode;  // nothing for a key the table lacks
    uint32_t carbonModifiers = 0;
    std::string label;

    // Nothing for a press of a modifier key alone.
    static std::optional<RecordedKey> from(const QKeyEvent& event);
    // The X keysym of a key (ignoring Shift) from the event's key code,
    // else from Qt's key (offscreen, or a synthetic event).
    static std::optional<uint32_t> keySym(const QKeyEvent& event);
};

}  // namespace brimlet
