/*
 * A single window has to pass all the tests at once; several windows that cover the screen only
 * together do not count.
 */
#include "core/panel/FullScreenDetector.h"

#include <algorithm>

namespace brimlet {

bool FullScreenDetector::isFullScreen(const std::vector<Window>& windows, int32_t frontmostPID, const Rect2D& s) {
    return std::any_of(windows.begin(), windows.end(), [&](const Window& w) {
        return w.alpha > 0.01 && w.ownerPID == frontmostPID && w.layer >= 0 && w.layer < 25 && w.x <= s.x + 1 &&
               w.y <= s.y + 1 && w.x + w.width >= s.x + s.width - 1 && w.y + w.height >= s.y + s.height - 1;
    });
}

}  // namespace brimlet
