#pragma once

#include <cstdint>

class QScreen;

namespace brimlet {

// A screen's display number: stable for the same output across runs (taken
// from its name, such as "HDMI-1"), 0 for no screen or a screen without a name.
uint32_t displayID(const QScreen* screen);

}  // namespace brimlet
