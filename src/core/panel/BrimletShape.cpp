/*
 * Turns two corner radii and a rectangle into a closed outline. The top radius is clamped first,
 * because the room left for the bottom one depends on it, and path() then draws with the clamped
 * values from the top-left corner down, across and back up.
 */
#include "core/panel/BrimletShape.h"

#include <algorithm>

namespace brimlet {

double BrimletShape::effectiveTopRadius(const Rect2D& r) const {
    return std::max(0.0, std::min({r.width * 0.25, topRadius, r.height * 0.5}));
}

double BrimletShape::effectiveBottomRadius(const Rect2D& r) const {
    double t = effectiveTopRadius(r);
    // The flares take t from both sides and from the height. With a 100 by 30 rectangle and
    // topRadius 40, t is 15, so b can be at most min(35, 15) = 15.
    return std::max(0.0, std::min({(r.width - 2 * t) * 0.5, bottomRadius, r.height - t}));
}

std::vector<BrimletShape::Element> BrimletShape::path(const Rect2D& r) const {
    using K = Element::Kind;
    double t = effectiveTopRadius(r);
    double b = effectiveBottomRadius(r);
    double x0 = r.left(), x1 = r.right(), y0 = r.top(), y1 = r.bottom();
    return {
        {K::move, {x0, y0}, {}},         {K::quad, {x0 + t, y0 + t}, {x0 + t, y0}},
        {K::line, {x0 + t, y1 - b}, {}}, {K::quad, {x0 + t + b, y1}, {x0 + t, y1}},
        {K::line, {x1 - t - b, y1}, {}}, {K::quad, {x1 - t, y1 - b}, {x1 - t, y1}},
        {K::line, {x1 - t, y0 + t}, {}}, {K::quad, {x1, y0}, {x1 - t, y0}},
        {K::close, {x0, y0}, {}},
    };
}

BrimletShape BrimletShape::interpolated(const BrimletShape& from, const BrimletShape& to, double t) {
    return {from.topRadius + (to.topRadius - from.topRadius) * t,
            from.bottomRadius + (to.bottomRadius - from.bottomRadius) * t};
}

}  // namespace brimlet
