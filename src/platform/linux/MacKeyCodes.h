#pragma once

#include <cstdint>
#include <optional>

namespace brimlet {

// Stored key combinations keep the original virtual key codes (the ANSI
// keyboard's positions) and Carbon modifier bits; the X11 backends translate.
namespace MacKeyCodes {

// The X keysym of a virtual key code, or nothing for a code without one.
std::optional<uint32_t> keySym(uint32_t virtualKeyCode);
// The virtual key code of an X keysym (letters in either case), for recording.
std::optional<uint32_t> virtualKeyCode(uint32_t keySym);

// Carbon bits to the X core modifier mask: Control → Control, Option → Mod1
// (Alt), Shift → Shift, Command → Mod4 (Super).
uint16_t x11Modifiers(uint32_t carbonModifiers);

}  // namespace MacKeyCodes

}  // namespace brimlet
