#pragma once

#include "core/panel/ClosedPresentation.h"
#include "core/panel/Rect2D.h"

namespace brimlet {

// The fixed metrics of the black shape, in points, and the sizes derived from them.
namespace BrimletMetrics {
inline constexpr double closedTopRadius = 6;
inline constexpr double closedBottomRadius = 10;  // without a caption; +2 while hovered
inline constexpr double closedCaptionBottomRadius = 16;
inline constexpr double openTopRadius = 12;
inline constexpr double openBottomRadius = 26;
inline constexpr double captionHeight = 30;
inline constexpr double shadowPadding = 28;  // left, right and below the panel inside its window

// Room for one live side on each side of the cut-out.
double sideSlot(double brimletHeight);

// The button at the end of a caption line, within the closed body `body`
// (top-left origin); the caption's text keeps clear of it.
inline constexpr double actionWidth = 52;
inline constexpr double actionHeight = 20;
inline constexpr double actionMargin = 12;  // from the body's right edge
Rect2D actionRect(const Rect2D& body, double brimletHeight);

// The closed body (without the flares) for what it shows.
Size2D closedBodySize(Size2D brimlet, const ClosedPresentation& presentation, bool hovering);

struct Radii {
    double top = 0, bottom = 0;
    friend bool operator==(const Radii&, const Radii&) = default;
};
Radii shapeRadii(bool open, bool hasCaption, bool hovering);

// An idle simulated cut-out may be hidden: closed, no hardware cut-out, the
// idle shape switched off, nothing shown and nobody hovering.
double idleOpacity(bool open, bool hasHardwareBrimlet, bool showIdleSimulated, const ClosedPresentation& presentation,
                   bool hovering);

// Height of the open panel's header band beside the cut-out.
double headerHeight(double brimletHeight);
}  // namespace BrimletMetrics

}  // namespace brimlet
