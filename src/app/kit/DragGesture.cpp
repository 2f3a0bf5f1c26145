/*
 * Keeps one optional press position, set by a left press and cleared by a started drag or a
 * release.
 */
#include "app/kit/DragGesture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRect>

namespace brimlet {

bool DragGesture::press(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) return false;
    pressedAt_ = event.position().toPoint();
    return true;
}

bool DragGesture::startsDrag(const QMouseEvent& event) {
    if (!pressedAt_ || !(event.buttons() & Qt::LeftButton)) return false;
    // The distance is the sum of both axes: 6 right and 5 down count as 11.
    if ((event.position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return false;
    pressedAt_.reset();
    return true;
}

bool DragGesture::releaseIsClick(const QMouseEvent& event, const QRect& area) {
    // A started drag has already cleared the press, so its release is no click.
    bool click = pressedAt_ && event.button() == Qt::LeftButton && area.contains(event.position().toPoint());
    pressedAt_.reset();
    return click;
}

}  // namespace brimlet
