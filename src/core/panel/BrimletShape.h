#pragma once

#include <vector>

#include "core/panel/Rect2D.h"

namespace brimlet {

// The panel's outline: a body with rounded bottom corners whose top corners
// flare outward into the screen's top edge. Both radii animate.
struct BrimletShape {
    double topRadius = 0;
    double bottomRadius = 0;

    struct Element {
        enum class Kind { move, line, quad, close };
        Kind kind = Kind::move;
        Point2D to;
        Point2D control;  // quad only
        friend bool operator==(const Element&, const Element&) = default;
    };

    // Radii clamped to the rectangle, so the outline never crosses itself.
    double effectiveTopRadius(const Rect2D& rect) const;
    double effectiveBottomRadius(const Rect2D& rect) const;

    // The closed outline in the rectangle (y grows downward); curves are quadratic.
    std::vector<Element> path(const Rect2D& rect) const;

    // Both radii interpolated, for the spring between two states.
    static BrimletShape interpolated(const BrimletShape& from, const BrimletShape& to, double t);

    friend bool operator==(const BrimletShape&, const BrimletShape&) = default;
};

}  // namespace brimlet
