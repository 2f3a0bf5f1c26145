#pragma once

class QDropEvent;
class QMimeData;
class QPixmap;
class QWidget;

namespace brimlet {

// The one rule of every drop target and drag source of the panel: a drop
// is taken as a copy, never a move, so a text dragged from an editor is
// never deleted there; drags out of the panel offer a copy only.
namespace CopyDrop {

// Accepts an enter, move or drop event as a copy when the source allows
// one, else ignores it. Whether it was accepted.
bool acceptAsCopy(QDropEvent& event);

// Starts a drag of `mime` (taken over) from `source`, offering a copy only,
// drawn as `preview` when one is given.
void dragOut(QWidget* source, QMimeData* mime);
void dragOut(QWidget* source, QMimeData* mime, const QPixmap& preview);

// What a drag started by dragOut() offers while it runs, else null: the
// panels tell their own drags from other programs' this way.
const QMimeData* currentDragOut();

// Marks `mime` as the drag of our own that runs for the scope (dragOut
// holds one while the drag runs).
class OwnDrag {
public:
    explicit OwnDrag(const QMimeData* mime);
    ~OwnDrag();
    OwnDrag(const OwnDrag&) = delete;
    OwnDrag& operator=(const OwnDrag&) = delete;

private:
    const QMimeData* outer_;
};

}  // namespace CopyDrop

}  // namespace brimlet
