#pragma once

class QDropEvent;
class QMimeData;
class QWidget;

namespace brimlet {

// The one rule of every drop target and drag source of the panel: a drop
// is taken as a copy, never a move, so a text dragged from an editor is
// never deleted there; drags out of the panel offer a copy only.
namespace CopyDrop {

// Accepts an enter, move or drop event as a copy when the source allows
// one, else ignores it. Whether it was accepted.
bool acceptAsCopy(QDropEvent& event);

// Starts a drag of `mime` (taken over) from `source`, offering a copy only.
void dragOut(QWidget* source, QMimeData* mime);

}  // namespace CopyDrop

}  // namespace brimlet
