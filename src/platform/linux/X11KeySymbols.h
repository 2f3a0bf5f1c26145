#pragma once

#include <cstdint>
#include <optional>

namespace brimlet {

// The keyboard map of the X server the application runs on.
namespace X11KeySymbols {

// The keysym of a key code with no modifier held (the key's own symbol, so
// Shift+1 reads as "1"); nothing off X11 or for an unmapped key.
std::optional<uint32_t> unshifted(uint32_t keyCode);

}  // namespace X11KeySymbols

}  // namespace brimlet
