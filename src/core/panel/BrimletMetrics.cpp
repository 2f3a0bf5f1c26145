/*
 * Works out the sizes, corner radii and opacity of the shape from the cut-out's size and what is
 * shown. The functions keep no state and need no order of calls; closedBodySize builds on
 * sideSlot.
 */
#include "core/panel/BrimletMetrics.h"

#include <algorithm>

namespace brimlet {

double BrimletMetrics::sideSlot(double brimletHeight) {
    return std::max(brimletHeight + 16, 46.0);
}

Rect2D BrimletMetrics::actionRect(const Rect2D& body, double brimletHeight) {
    // Centres the button in the caption line: (30 - 20) / 2 puts it 5 points below the cut-out.
    double top = body.y + brimletHeight + (captionHeight - actionHeight) / 2;
    return {body.x + body.width - actionMargin - actionWidth, top, actionWidth, actionHeight};
}

// With a caption, a cut-out of 200 by 32 has slots of 48 and becomes 296 by 62. Hovering is added
// last, giving 308 by 65.
Size2D BrimletMetrics::closedBodySize(Size2D brimlet, const ClosedPresentation& presentation, bool hovering) {
    double slot = sideSlot(brimlet.height);
    double widened = brimlet.width + 2 * slot;
    Size2D size = brimlet;
    if (presentation.hasSides()) size.width = widened;
    if (presentation.caption) {
        size.width = std::max(size.width, widened);
        size.height = brimlet.height + captionHeight;
    }
    if (hovering) {
        size.width += 12;
        size.height += 3;
    }
    return size;
}

BrimletMetrics::Radii BrimletMetrics::shapeRadii(bool open, bool hasCaption, bool hovering) {
    if (open) return {openTopRadius, openBottomRadius};
    if (hasCaption) return {closedTopRadius, closedCaptionBottomRadius};
    return {closedTopRadius, hovering ? closedBottomRadius + 2 : closedBottomRadius};
}

double BrimletMetrics::idleOpacity(bool open, bool hasHardwareBrimlet, bool showIdleSimulated,
                                   const ClosedPresentation& presentation, bool hovering) {
    bool hidden = !open && !hasHardwareBrimlet && !showIdleSimulated && presentation.isEmpty() && !hovering;
    return hidden ? 0 : 1;
}

double BrimletMetrics::headerHeight(double brimletHeight) {
    return std::max(30.0, brimletHeight);
}

}  // namespace brimlet
