#pragma once

#include <QWidget>

#include "app/kit/DragGesture.h"

class QMimeData;

namespace brimlet {

// A tile or row that shows when the pointer is over it and can be dragged
// out: a left press and a move past the drag distance carry its payload out
// as a copy (CopyDrop); a release no drag used is the view's click.
class DraggableTile : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    bool isHovering() const { return hovering_; }

protected:
    // What a drag carries out (taken over by the drag).
    virtual QMimeData* dragPayload() = 0;
    // The pointer came or went; the tile is repainted after.
    virtual void hoverChanged(bool hovering) { (void)hovering; }
    DragGesture& drag() { return drag_; }

    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    void setHovering(bool hovering);

    bool hovering_ = false;
    DragGesture drag_;
};

}  // namespace brimlet
