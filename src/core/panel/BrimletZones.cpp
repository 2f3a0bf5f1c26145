/*
 * Computes the open panel's header strip and the window's frame, both starting at the screen's top
 * edge.
 */
#include "core/panel/BrimletZones.h"

#include <algorithm>
#include <cmath>

namespace brimlet {

Rect2D BrimletZones::headerRect() const {
    Rect2D b = body();
    // A cut-out 24 high gives a header of 36, one 38 high gives 44.
    double height = std::max(30.0, brimletSize.height) + 6;
    return {b.x, screenTop, b.width, height};
}

Rect2D BrimletZones::windowFrame(double centerX, double screenTop, Size2D windowSize) {
    return {std::round(centerX - windowSize.width / 2), screenTop, std::round(windowSize.width), windowSize.height};
}

}  // namespace brimlet
