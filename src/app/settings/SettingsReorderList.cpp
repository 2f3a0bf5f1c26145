/*
 * Implements row dragging with plain mouse events. A press remembers the row and the point, moves
 * past the drag distance start the drag and update the landing offset and its line, and the
 * release queues moveRequested. The list never moves a row itself; the receiver of the signal has
 * to do that. endDrag is the one way back to the idle state, for release and Escape alike.
 */
#include "app/settings/SettingsReorderList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/kit/SettingsStyle.h"

namespace brimlet {

SettingsReorderList::SettingsReorderList(QWidget* parent) : QListWidget(parent) {
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Rows follow the list's width, which settles only once the pane is laid out.
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; outline: none; }"
                       "QListWidget::item { border-bottom: 1px solid rgba(255,255,255,0.08); }"
                       "QListWidget::item:selected { background: rgba(255,255,255,0.06); }"));
    // A child of the viewport, so it shares the coordinates of visualItemRect and can be placed
    // from them directly.
    indicator_ = new QWidget(viewport());
    indicator_->setObjectName(QStringLiteral("dropIndicator"));
    indicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
    indicator_->setAttribute(Qt::WA_StyledBackground, true);
    indicator_->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 1px;").arg(SettingsStyle::accent().name()));
    indicator_->hide();
}

// The override cursor belongs to the whole application and would outlast a list destroyed in
// mid-drag.
SettingsReorderList::~SettingsReorderList() {
    if (dragging_) QApplication::restoreOverrideCursor();
}

void SettingsReorderList::addRow(QWidget* row, int height) {
    auto* item = new QListWidgetItem;
    item->setSizeHint({0, height});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    addItem(item);
    // The item has to be in the list before it can be given a widget; from here on the list owns
    // both.
    setItemWidget(item, row);
}

int SettingsReorderList::rowOf(const QWidget* row) const {
    for (int i = 0; i < count(); ++i)
        if (itemWidget(item(i)) == row) return i;
    return -1;
}

int SettingsReorderList::rowAt(int y) const {
    // By height alone: the whole width of a row is its grip.
    for (int i = 0; i < count(); ++i) {
        QRect r = visualItemRect(item(i));
        if (y >= r.top() && y <= r.bottom()) return i;
    }
    return -1;
}

// For three rows 40 high from y 0, the middles are at 19, 59 and 99: y 10 gives 0, y 50 gives 1
// and y 110 gives 3, the end.
int SettingsReorderList::offsetAt(int y) const {
    // In front of the first row whose middle lies below the pointer.
    for (int i = 0; i < count(); ++i) {
        QRect r = visualItemRect(item(i));
        if (y < r.center().y()) return i;
    }
    return count();
}

void SettingsReorderList::showIndicator() {
    int y = 0;
    if (destination_ < count())
        y = visualItemRect(item(destination_)).top();
    else if (count() > 0)
        y = visualItemRect(item(count() - 1)).bottom() + 1;
    // The line is 2 high and straddles the boundary: for a row starting at 40 it covers 39 and 40.
    // At the top it is held at 0 so it is not cut off.
    indicator_->setGeometry(6, std::max(0, y - 1), viewport()->width() - 12, 2);
    indicator_->show();
    indicator_->raise();
}

void SettingsReorderList::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    pressedRow_ = rowAt(event->position().toPoint().y());
    pressedAt_ = event->position().toPoint();
}

void SettingsReorderList::mouseMoveEvent(QMouseEvent* event) {
    // No row was pressed, or Escape ended the drag; moves then do nothing until the next press.
    // The base class is not called, so dragging does not change the selection.
    if (pressedRow_ < 0) return;
    QPoint at = event->position().toPoint();
    if (!dragging_) {
        if ((at - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
        dragging_ = true;
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
    }
    destination_ = offsetAt(at.y());
    showIndicator();
}

void SettingsReorderList::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Offsets count rows before the move, so two of them leave the row in place: for row 1, both 1
    // (in front of itself) and 2 (in front of its successor). Offset 3 is a real move.
    bool moved = dragging_ && destination_ != pressedRow_ && destination_ != pressedRow_ + 1;
    // Copied first because endDrag resets both members to -1.
    int source = pressedRow_, destination = destination_;
    endDrag();
    // On a later turn: the receiver may rebuild the rows, and the row under
    // the pointer is still delivering this release.
    if (moved)
        QMetaObject::invokeMethod(
            this,
            [this, source, destination] {
                Q_EMIT moveRequested(static_cast<size_t>(source), static_cast<size_t>(destination));
            },
            Qt::QueuedConnection);
}

void SettingsReorderList::keyPressEvent(QKeyEvent* event) {
    if (dragging_ && event->key() == Qt::Key_Escape) {
        endDrag();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void SettingsReorderList::endDrag() {
    // Override cursors form a stack, so this must pair with the one set when the drag began; a
    // mere click has set none.
    if (dragging_) QApplication::restoreOverrideCursor();
    dragging_ = false;
    pressedRow_ = -1;
    destination_ = -1;
    indicator_->hide();
}

}  // namespace brimlet
