#pragma once

#include <cstdint>

class QScreen;

namespace brimlet {

// A screen's display number: stable for the same output across runs (taken
// from its name, such as "HDMI-1", else its make, model and serial number),
// 0 for no screen or a screen that reports none of them.
uint32_t displayID(const QScreen* screen);

}  // namespace brimlet
