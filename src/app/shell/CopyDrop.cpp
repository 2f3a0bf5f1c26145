/*
 * Pins both ends of a drag to the copy action, whatever the other side proposes.
 */
#include "app/shell/CopyDrop.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace brimlet::CopyDrop {

bool acceptAsCopy(QDropEvent& event) {
    if (!(event.possibleActions() & Qt::CopyAction)) {
        event.ignore();
        return false;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

void dragOut(QWidget* source, QMimeData* mime) {
    auto* drag = new QDrag(source);
    drag->setMimeData(mime);
    // Runs a nested event loop until the drop or cancel, so other events are handled before it
    // returns.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

}  // namespace brimlet::CopyDrop
