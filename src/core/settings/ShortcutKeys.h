#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/settings/SettingTypes.h"

namespace brimlet {

// What the shortcut recorder does with one key press, and how a stored
// combination reads on this desktop.
namespace ShortcutKeys {

enum class Outcome {
    remove,  // Backspace or Delete: the shortcut is removed
    cancel,  // Esc: nothing changes
    record,  // a key with Ctrl, Alt or Super: stored
    refuse,  // no modifier, or Shift alone: beep and keep waiting
};

inline constexpr uint32_t deleteKey = 51;
inline constexpr uint32_t forwardDeleteKey = 117;
inline constexpr uint32_t escapeKey = 53;

// keyCode is the stored virtual key code, carbonModifiers the Carbon bits.
Outcome judge(uint32_t keyCode, uint32_t carbonModifiers);

// The combination with this desktop's key names: "Ctrl+Alt+Shift+Super+N"
// (Command is Super for the global hot keys); "Enter", "Tab" and "Esc" for
// the keys the stored labels draw as symbols.
std::string text(const KeyCombo& combo);
// text() of a combination, or `fallback` when none is set.
std::string text(const std::optional<KeyCombo>& combo, const std::string& fallback);

}  // namespace ShortcutKeys

}  // namespace brimlet
