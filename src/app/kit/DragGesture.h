#pragma once

#include <QPoint>
#include <optional>

class QMouseEvent;
class QRect;

namespace brimlet {

// Tells a drag from a click on a view that can be dragged out: a left press
// is remembered, a move with the button held past the desktop's drag
// distance starts the drag (once per press), and a release that no drag
// used is a click.
class DragGesture {
public:
    // Remembers a left press; false for any other button, which the view
    // passes on.
    bool press(const QMouseEvent& event);
    // Whether this move starts the drag; the press is then used up.
    bool startsDrag(const QMouseEvent& event);
    // Whether this release ends a click inside `area`; forgets the press.
    bool releaseIsClick(const QMouseEvent& event, const QRect& area);

    bool isPressed() const { return pressedAt_.has_value(); }

private:
    std::optional<QPoint> pressedAt_;
};

}  // namespace brimlet
