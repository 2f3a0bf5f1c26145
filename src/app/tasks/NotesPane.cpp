/*
 * Keeps an editor and the notes store in step in both directions. A keystroke travels from the
 * editor's change signal into the store, whose own signal comes back and stops because both texts
 * now agree; a change made elsewhere enters at the store's signal and is pushed into the editor.
 * Ctrl+Return removes the caret's line once the task store has accepted it. The layout places the
 * header and save notice, while the card, editor and placeholder are positioned by hand below
 * them.
 */
#include "app/tasks/NotesPane.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "app/kit/BrimletIconButton.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/tasks/NotesStore.h"
#include "app/tasks/NotesTextView.h"
#include "app/tasks/SaveProblemNotice.h"
#include "app/tasks/TaskStore.h"
#include "core/tasks/NoteCommands.h"

namespace brimlet {

namespace {

constexpr int cardPadding = 8;

QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent) {
    auto* made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    QFont font = made->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    made->setFont(font);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, color);
    made->setPalette(palette);
    return made;
}

}  // namespace

NotesPane::NotesPane(NotesStore& notes, TaskStore& tasks, QWidget* parent)
    : QWidget(parent), notes_(notes), tasks_(tasks) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(label(QStringLiteral("Notepad"), 13, QFont::DemiBold, Qt::white, this));
    flash_ = label(QString(), 11, QFont::Medium, QColor(0x34, 0xC7, 0x59), this);
    flash_->setTextFormat(Qt::RichText);  // the symbol's font run; the message itself is escaped
    flash_->hide();
    header->addWidget(flash_);
    header->addStretch(1);
    hint_ = label(QString(), 10, QFont::Normal, Theme::tertiary(), this);
    header->addWidget(hint_);
    auto* copy = new BrimletIconButton("doc.on.doc", 22, this);
    copy->setToolTip(QStringLiteral("Copy all"));
    connect(copy, &QAbstractButton::clicked, this, [this] { copyAll(); });
    header->addWidget(copy);
    column->addLayout(header);
    saveNotice_ = new SaveProblemNotice(this);
    column->addWidget(saveNotice_);
    connect(&notes_, &NotesStore::saveProblemChanged, this,
            [this] {
                saveNotice_->setProblem(QString::fromStdString(notes_.saveProblem()));
                // The notice may now take more or less room, so pending layout work is applied at
                // once; layoutCard reads the resulting geometry.
                layout()->activate();
                layoutCard();
            });
    column->addStretch(1);  // the card fills the rest (placed in layoutCard)

    editor_ = new NotesTextView(this);
    // Filled before textChanged is connected: the handler below uses placeholder_, which is
    // created only later in this constructor.
    editor_->setStoredText(notes_.text());
    editor_->onCommandReturn = [this](NotesTextView& view) { convertCurrentLine(view); };
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        std::string typed = editor_->storedText();
        // Text pushed in from the store arrives here as well, since setStoredText fires
        // textChanged; the comparison keeps it from being sent back.
        if (typed != notes_.text()) notes_.setText(std::move(typed));
        placeholder_->setVisible(notes_.text().empty());
        hint_->setText(hintText());
    });
    connect(&notes_, &NotesStore::textChanged, this, [this] { storeChanged(); });

    placeholder_ = label(QStringLiteral("Jot something down\u2026 it saves automatically."), 13, QFont::Normal,
                         Theme::tertiary(), this);
    // The label lies over the editor, so clicks on it must pass through to reach the text.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder_->setVisible(notes_.text().empty());
    hint_->setText(hintText());
}

QString NotesPane::hintText() const {
    return QStringLiteral("Ctrl+\u21A9 line \u2192 task \u00B7 ") + QLocale().toString(notes_.wordCount()) +
           QStringLiteral(" words");
}

QString NotesPane::flashText() const {
    // The label's own text is HTML, so the plain message is read from the property that flash()
    // sets. isHidden() reports an explicit hide, so the answer holds even while the pane itself is
    // off screen.
    return flash_->isHidden() ? QString() : flash_->property("message").toString();
}

void NotesPane::storeChanged() {
    // Pushed into the view only when the two differ, so typing keeps its caret.
    std::string shown = editor_->storedText();
    std::string text = notes_.text();
    if (shown != text) {
        // Text another writer appended while the user's caret sat on an empty
        // last line goes above that line: the next keys never join its text.
        bool onEmptyLastLine =
            editor_->hasFocus() && shown.ends_with('\n') && editor_->textCursor().atEnd() && text.starts_with(shown);
        // With "milk\n" shown and "milk\ntea" in the store, the editor gets "milk\ntea\n" and the
        // caret moves to the empty line below "tea".
        if (onEmptyLastLine && !text.ends_with('\n')) text.push_back('\n');  // handed to the store by the editor
        editor_->setStoredText(text);
        if (onEmptyLastLine) editor_->moveCursor(QTextCursor::End);
    }
    placeholder_->setVisible(notes_.text().empty());
    hint_->setText(hintText());
}

void NotesPane::copyAll() {
    QApplication::clipboard()->setText(QString::fromStdString(notes_.text()));
    flash(QStringLiteral("Copied"));
}

void NotesPane::convertCurrentLine(NotesTextView& view) {
    auto extraction = NoteCommands::extractLine(view.storedText(), view.caret());
    if (!extraction) {
        QApplication::beep();
        return;
    }
    // The line leaves the notepad only once it is a task (the task store
    // beeps when it could not change tasks.json).
    Calendar calendar = tasks_.calendar();
    if (!tasks_.add(extraction->line, calendar.startOfDay(tasks_.clock()))) return;
    // Replacing the text fires textChanged, which for this pane's own editor already updates the
    // store, so the setText below normally finds nothing new. The caret is set afterwards because
    // its offset counts in the shortened text.
    view.setStoredText(extraction->text);
    view.setCaret(extraction->cursor);
    notes_.setText(extraction->text);
    flash(QStringLiteral("Added to Tasks"));
}

void NotesPane::flash(const QString& message) {
    QFont symbolFont = Symbols::font(12);
    // All three arguments are substituted in one pass, so a percent sign in the message is not
    // taken for a placeholder.
    flash_->setText(QStringLiteral("<span style=\"font-family:'%1'\">%2</span> %3")
                        .arg(symbolFont.family(), Symbols::text("checkmark.circle.fill"), message.toHtmlEscaped()));
    flash_->setProperty("message", message);
    flash_->show();
    // Each flash clears after its own wait, whichever message is showing then.
    QPointer<QLabel> flash(flash_);
    QTimer::singleShot(flashMilliseconds, this, [flash] {
        if (flash) flash->hide();
    });
}

void NotesPane::layoutCard() {
    // The bottom() of a QRect is its last row, so adding 7 leaves a gap of 6 pixels: a hint ending
    // at row 21 puts the card at 28. The notice is measured instead whenever it is not hidden, as
    // it sits below the header.
    int top = (saveNotice_->isHidden() ? hint_ : static_cast<QWidget*>(saveNotice_))->geometry().bottom() + 7;
    // A hint ending at row 10 would give 17, which is under the limit and becomes 30.
    if (top < 24) top = 30;
    card_ = QRect(0, top, width(), height() - top);
    QRect inner = card_.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
    editor_->setGeometry(inner);
    placeholder_->setGeometry(inner.adjusted(5, 2, 0, 0));
    placeholder_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

void NotesPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The header and notice must have their new places first, since layoutCard measures from them.
    layout()->activate();
    layoutCard();
}

void NotesPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(card_), Theme::cardRadius, Theme::cardRadius);
    painter.fillPath(card, Theme::cardFill());
}

}  // namespace brimlet
