/*
 * Finds the scroll axes in a device's class list, then divides a raw event's values on those axes
 * by their increments to get steps, using the event's mask to locate each value.
 */
#include "platform/linux/X11ScrollValuators.h"

#include <xcb/xinput.h>

#include <bit>

namespace brimlet::X11ScrollValuators {

namespace {
// The fraction counts unsigned parts of 2^32, so -0.5 arrives as integral -1 with frac 2147483648.
double toDouble(const xcb_input_fp3232_t& v) {
    return v.integral + v.frac / 4294967296.0;
}
}  // namespace

std::vector<Axis> axes(const xcb_input_xi_device_info_t& device) {
    std::vector<Axis> found;
    auto* info = const_cast<xcb_input_xi_device_info_t*>(&device);
    for (auto it = xcb_input_xi_device_info_classes_iterator(info); it.rem; xcb_input_device_class_next(&it)) {
        if (it.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL) continue;
        auto* scroll = reinterpret_cast<const xcb_input_scroll_class_t*>(it.data);
        double increment = toDouble(scroll->increment);
        // Also keeps steps() from dividing by zero.
        if (increment == 0) continue;  // no step to count by
        found.push_back({scroll->number, scroll->scroll_type == XCB_INPUT_SCROLL_TYPE_HORIZONTAL, increment});
    }
    return found;
}

Steps steps(std::span<const Axis> axes, std::span<const uint32_t> mask, std::span<const xcb_input_fp3232_t> values) {
    Steps s;
    for (const Axis& axis : axes) {
        size_t word = axis.number / 32;
        uint32_t bit = 1u << (axis.number % 32);
        if (word >= mask.size() || !(mask[word] & bit)) continue;
        // Its value's place: the valuators set in the mask before it.
        size_t index = 0;
        for (size_t w = 0; w < word; ++w) index += std::popcount(mask[w]);
        // With mask 0b1011, valuator 3 has index 2: valuators 0 and 1 are set before it.
        index += std::popcount(mask[word] & (bit - 1));
        // Skips an axis whose value did not arrive, though the mask names it.
        if (index >= values.size()) continue;
        double step = toDouble(values[index]) / axis.increment;
        (axis.horizontal ? s.x : s.y) += step;
        s.any = true;
    }
    return s;
}

}  // namespace brimlet::X11ScrollValuators
