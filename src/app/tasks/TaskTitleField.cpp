/*
 * Strips a line edit of its frame, background and focus ring, and takes a plain Escape before
 * QLineEdit sees it.
 */
#include "app/tasks/TaskTitleField.h"

#include <QKeyEvent>

#include "app/kit/Theme.h"

namespace brimlet {

TaskTitleField::TaskTitleField(QWidget* parent) : QLineEdit(parent) {
    setProperty(takesEscapeProperty, true);
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::PlaceholderText, Theme::tertiary());
    palette.setColor(QPalette::Highlight, Theme::white(0.3));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(palette);
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
}

void TaskTitleField::keyPressEvent(QKeyEvent* event) {
    // Escape with a modifier, like other keys, goes to QLineEdit.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepted even when onEscape is empty, so the key does not travel on to the parent
        // widgets.
        event->accept();
        if (onEscape) onEscape();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace brimlet
