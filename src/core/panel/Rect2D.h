#pragma once

#include <algorithm>

namespace brimlet {

// Plain geometry of the panel rules, in points. Screen rectangles use the
// window system's global space: origin at the top-left of the primary
// screen, y growing downward.
struct Point2D {
    double x = 0, y = 0;
    friend bool operator==(const Point2D&, const Point2D&) = default;
};

struct Size2D {
    double width = 0, height = 0;
    friend bool operator==(const Size2D&, const Size2D&) = default;
};

struct Rect2D {
    double x = 0, y = 0, width = 0, height = 0;

    double left() const { return x; }
    double right() const { return x + width; }
    double top() const { return y; }
    double bottom() const { return y + height; }
    double midX() const { return x + width * 0.5; }
    Size2D size() const { return {width, height}; }

    // Edges included, as the pointer tests expect on the boundary.
    bool contains(Point2D p) const { return p.x >= x && p.x <= right() && p.y >= y && p.y <= bottom(); }
    // Grown by the given amounts on each side (negative amounts shrink).
    Rect2D grownBy(double left, double top, double right, double bottom) const {
        return {x - left, y - top, width + left + right, height + top + bottom};
    }
    Rect2D grownBy(double all) const { return grownBy(all, all, all, all); }

    friend bool operator==(const Rect2D&, const Rect2D&) = default;
};

}  // namespace brimlet
