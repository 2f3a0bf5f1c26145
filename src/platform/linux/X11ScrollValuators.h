#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct xcb_input_xi_device_info_t;
struct xcb_input_fp3232_t;

namespace brimlet {

// A device's smooth-scrolling valuators, and the scroll a raw event carries
// on them. One step is the device's increment: a wheel notch, or that much
// finger travel on a touchpad. Positive steps scroll down and right, as the
// server's own wheel emulation does (buttons 5 and 7).
namespace X11ScrollValuators {

struct Axis {
    uint16_t number = 0;
    bool horizontal = false;
    double increment = 1;  // may be negative: the axis runs the other way
};

struct Steps {
    double x = 0, y = 0;
    bool any = false;  // the event moved a scroll valuator
};

// The scroll axes among a device's classes (from XIQueryDevice).
std::vector<Axis> axes(const xcb_input_xi_device_info_t& device);

// The raw event's values on the axes: the mask says which valuators it
// carries, the values come in the mask's order (relative deltas, as drivers
// post scrolls).
Steps steps(std::span<const Axis> axes, std::span<const uint32_t> mask, std::span<const xcb_input_fp3232_t> values);

}  // namespace X11ScrollValuators

}  // namespace brimlet
