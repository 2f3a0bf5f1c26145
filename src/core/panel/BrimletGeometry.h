#pragma once

#include <optional>

#include "core/panel/Rect2D.h"

namespace brimlet {

// What the panel needs to know of one screen to find its cut-out. Rectangles
// are in the window system's global space (origin top-left, y down).
struct ScreenDescription {
    Rect2D frame;
    Rect2D visibleFrame;  // the frame without the top bar and docks
    double safeAreaTop = 0;
    // Widths of the top-bar areas left and right of a hardware cut-out, when
    // the screen reports them. Linux screens report neither.
    std::optional<double> auxiliaryTopLeftWidth;
    std::optional<double> auxiliaryTopRightWidth;

    bool hasHardwareBrimlet() const;
};

// Where the brimlet of one screen is and how large, real or simulated.
struct BrimletGeometry {
    Size2D size;
    double centerX = 0;  // in global coordinates
    bool isHardware = false;

    // Never fails: without a measurable cut-out a simulated one is made from
    // the top bar's thickness and the simulated width.
    static BrimletGeometry measure(const ScreenDescription& screen, double simulatedWidth);

    friend bool operator==(const BrimletGeometry&, const BrimletGeometry&) = default;
};

}  // namespace brimlet
