#include "core/panel/BrimletGeometry.h"

#include <algorithm>

namespace brimlet {

namespace {
double hardwareGap(const ScreenDescription& s) {
    return s.frame.width - *s.auxiliaryTopLeftWidth - *s.auxiliaryTopRightWidth;
}
}  // namespace

bool ScreenDescription::hasHardwareBrimlet() const {
    return safeAreaTop > 0 && auxiliaryTopLeftWidth && auxiliaryTopRightWidth && hardwareGap(*this) > 40;
}

BrimletGeometry BrimletGeometry::measure(const ScreenDescription& screen, double simulatedWidth) {
    if (screen.hasHardwareBrimlet()) {
        double gap = hardwareGap(screen);
        return {{gap, screen.safeAreaTop}, screen.frame.x + *screen.auxiliaryTopLeftWidth + gap * 0.5, true};
    }
    // The top bar's thickness: with y growing downward, how far the visible
    // frame's top lies below the screen's top.
    double thickness = screen.visibleFrame.top() - screen.frame.top();
    double height = thickness <= 0 ? 24 : thickness;
    height = std::clamp(height, 22.0, 32.0);
    return {{simulatedWidth, height}, screen.frame.midX(), false};
}

}  // namespace brimlet
