#pragma once

#include "core/panel/Rect2D.h"

namespace brimlet {

// The rectangles one panel tests the pointer against, hanging from the top
// edge of its screen. The rules were first stated with the origin at the
// bottom-left and y up (y = top − height); this is the one place they are
// turned into the window system's space, where the shape's top is the
// screen's top y and its bottom lies below it.
struct BrimletZones {
    double centerX = 0;    // of the cut-out, global
    double screenTop = 0;  // top y of the screen's frame, global
    Size2D panelSize;      // the open body, without shadow padding
    Size2D brimletSize;

    // A rectangle of the size centred on the cut-out, hanging from the top.
    Rect2D hanging(Size2D size) const { return {centerX - size.width / 2, screenTop, size.width, size.height}; }

    Rect2D body() const { return hanging(panelSize); }
    // The closed shape's body for its current size (not hovering).
    Rect2D closedRect(Size2D closedSize) const { return hanging(closedSize); }
    Rect2D hoverZone(Size2D closedSize) const { return closedRect(closedSize).grownBy(10, 0, 10, 8); }
    Rect2D dragZone(Size2D closedSize) const { return closedRect(closedSize).grownBy(36, 0, 36, 30); }
    // The hover zone grown again by 20 sideways and 10 above and below.
    Rect2D swipeZone(Size2D closedSize) const { return hoverZone(closedSize).grownBy(20, 10, 20, 10); }
    Rect2D headerRect() const;

    // The window: the panel plus its shadow padding, x and width rounded to
    // whole points (halves away from zero), its top edge the screen's top.
    static Rect2D windowFrame(double centerX, double screenTop, Size2D windowSize);
};

}  // namespace brimlet
