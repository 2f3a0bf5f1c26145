/*
 * Turns hover and mouse events into calls on the subclass: the hover hook before each repaint, and
 * the payload request once a move becomes a drag.
 */
#include "app/kit/DraggableTile.h"

#include <QMouseEvent>

#include "app/kit/CopyDrop.h"

namespace brimlet {

void DraggableTile::enterEvent(QEnterEvent*) {
    setHovering(true);
}

void DraggableTile::leaveEvent(QEvent*) {
    setHovering(false);
}

void DraggableTile::setHovering(bool hovering) {
    // Stored before the hook runs, so isHovering() gives the new state there.
    hovering_ = hovering;
    hoverChanged(hovering);
    update();
}

void DraggableTile::mousePressEvent(QMouseEvent* event) {
    if (!drag_.press(*event)) QWidget::mousePressEvent(event);
}

void DraggableTile::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_.startsDrag(*event)) return;
    CopyDrop::dragOut(this, dragPayload());
}

}  // namespace brimlet
