#pragma once

#include <cstdint>
#include <vector>

#include "core/panel/Rect2D.h"

namespace brimlet {

// Whether the frontmost application covers a whole screen. Coordinates are
// the window list's: origin top-left of the primary screen, y down.
namespace FullScreenDetector {

struct Window {
    int32_t ownerPID = 0;
    int64_t layer = 0;
    double x = 0, y = 0, width = 0, height = 0;
    double alpha = 1;
    friend bool operator==(const Window&, const Window&) = default;
};

// True when a visible window of the frontmost process, in a normal layer
// (0 to 24), covers the screen within one point on every edge.
bool isFullScreen(const std::vector<Window>& windows, int32_t frontmostPID, const Rect2D& screen);

}  // namespace FullScreenDetector

}  // namespace brimlet
