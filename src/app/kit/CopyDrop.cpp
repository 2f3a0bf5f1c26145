/*
 * Settles incoming drops as copies and runs outgoing drags. While a drag runs, one variable shared
 * by this namespace points to its data. Drop targets compare against that pointer to recognise the
 * application's own drags.
 */
#include "app/kit/CopyDrop.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>
#include <QWidget>

namespace brimlet::CopyDrop {

bool acceptAsCopy(QDropEvent& event) {
    if (!(event.possibleActions() & Qt::CopyAction)) {
        event.ignore();
        return false;
    }
    // Set explicitly, since the source may have proposed a move.
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

namespace {
const QMimeData* running = nullptr;
}

void dragOut(QWidget* source, QMimeData* mime) {
    dragOut(source, mime, QPixmap());
}

void dragOut(QWidget* source, QMimeData* mime, const QPixmap& preview) {
    auto* drag = new QDrag(source);
    drag->setMimeData(mime);
    if (!preview.isNull()) {
        drag->setPixmap(preview);
        drag->setHotSpot(QPoint(12, preview.height() / int(preview.devicePixelRatio()) / 2));
    }
    OwnDrag own(mime);
    // Blocks until the drag ends, so `own` marks the data for just that time.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

// Remembers the previous mark, so nested scopes restore it in turn.
OwnDrag::OwnDrag(const QMimeData* mime) : outer_(running) {
    running = mime;
}

OwnDrag::~OwnDrag() {
    running = outer_;
}

const QMimeData* currentDragOut() {
    return running;
}

}  // namespace brimlet::CopyDrop
