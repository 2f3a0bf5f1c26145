/*
 * Edits plain text while keeping the stored line ends out of the document. Text going in has each
 * CRLF turned into a single line break and a flag set; text coming out gets them back, and caret
 * offsets are converted by the same flag, so callers count in the stored form. Key presses go to
 * the standard editor, except Ctrl+Return while a handler is set.
 */
#include "app/tasks/NotesTextView.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include "app/kit/Theme.h"

namespace brimlet {

namespace {

// The document's raw text: blocks end in U+2029; every other character
// (no-break spaces, U+2028) is kept as typed, unlike toPlainText().
QString rawText(const QTextDocument& document) {
    QString text = document.toRawText();
    text.replace(QChar(QChar::ParagraphSeparator), QChar('\n'));
    return text;
}

}  // namespace

NotesTextView::NotesTextView(QWidget* parent) : QPlainTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int maximum) { verticalScrollBar()->setVisible(maximum > 0); });
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setUndoRedoEnabled(true);
    QFont font = this->font();
    font.setPixelSize(13);
    setFont(font);
    document()->setDocumentMargin(2);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Highlight, Theme::white(0.25));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(palette);
    // With no fill of its own, the view lets whatever its parent paints show through.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // A thin scroller that shows only while there is more text than fits.
    setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: transparent; color: white; }"
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 64); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

std::string NotesTextView::storedText() const {
    QString text = rawText(*document());
    if (crlf_) text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text.toStdString();
}

void NotesTextView::setStoredText(const std::string& stored) {
    QString text = QString::fromStdString(stored);
    crlf_ = text.contains(QStringLiteral("\r\n"));
    if (crlf_) text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Read after crlf_ is updated, so the offset counts in the new text's line ends, and before
    // setPlainText, which puts the caret back at the start.
    long long keep = caret();
    setPlainText(text);
    setCaret(std::min<long long>(keep, QString::fromStdString(stored).size()));
}

long long NotesTextView::caret() const {
    long long position = textCursor().position();
    if (!crlf_) return position;
    // Each line break before the caret is two units in the stored text.
    QString shown = rawText(*document()).left(static_cast<int>(position));
    // With "a\r\nb" stored and the caret after b, the document position is 3 and one break
    // precedes it, giving 4; setCaret(4) finds one CRLF before that offset and returns to 3.
    return position + shown.count(QChar('\n'));
}

void NotesTextView::setCaret(long long offset) {
    long long position = offset;
    if (crlf_) {
        QString stored = QString::fromStdString(storedText()).left(static_cast<int>(offset));
        position = offset - stored.count(QStringLiteral("\r\n"));
    }
    QTextCursor cursor = textCursor();
    // The character count includes the paragraph separator that closes the document, so the last
    // valid position is one less; an empty document counts 1 and the caret stays at 0.
    cursor.setPosition(static_cast<int>(std::clamp<long long>(position, 0, document()->characterCount() - 1)));
    setTextCursor(cursor);
}

void NotesTextView::keyPressEvent(QKeyEvent* event) {
    bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && (event->modifiers() & Qt::ControlModifier) && onCommandReturn) {
        // The base class is not called on this path, so the key adds no line break of its own.
        onCommandReturn(*this);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace brimlet
