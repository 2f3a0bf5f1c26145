/*
 * Draws one task as a card and turns mouse input on it into calls on the task store, a focus start
 * or a drag. setTask is the single way in for data: it keeps a copy of the task and passes the
 * parts on to the check box, title and chips, and later clicks, menus and drags work from that
 * copy. The title measures and paints itself through the same line-breaking routine, so its height
 * matches what is drawn. Changes go to the store, and the card looks different only once setTask
 * is called again.
 */
#include "app/tasks/TaskCard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

#include "app/kit/CopyDrop.h"
#include "app/kit/FocusStarter.h"
#include "app/kit/PanelMenuStyle.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Theme.h"
#include "app/tasks/TaskCheckBox.h"
#include "app/tasks/TaskChips.h"
#include "app/tasks/TaskDragItem.h"
#include "app/tasks/TaskPlanMenu.h"
#include "app/tasks/TaskStore.h"
#include "app/tasks/TaskViewKit.h"
#include "core/settings/Preferences.h"

namespace brimlet {

using TaskViewKit::qt;

namespace {

constexpr int titleLines = 2;

// The card's title: word-wrapped on up to two lines, the second elided, so
// the card grows with its title and never clips a line half-way.
class CardTitle : public QWidget {
public:
    // The layout asks for a height only when the policy has height-for-width set; without it a
    // wrapped title would get the height of its unwrapped size hint.
    explicit CardTitle(QWidget* parent) : QWidget(parent), font_(PanelStyle::font(11, QFont::Medium)) {
        setAttribute(Qt::WA_TranslucentBackground);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Newlines become spaces before the comparison, so "a\nb" is kept and reported as "a b" and
    // only the width decides where lines break. An unchanged title returns early and causes no new
    // layout.
    void setTitle(const QString& text, bool done) {
        QString line = text;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (line == text_ && done == done_) return;
        text_ = line;
        done_ = done;
        updateGeometry();
        update();
    }
    const QString& title() const { return text_; }

    // Splits the title for a given width; empty text or a width of zero or less gives no lines.
    // Sizing and painting both rely on it, so a change here affects both.
    QStringList lines(qreal width) const {
        QStringList out;
        if (text_.isEmpty() || width <= 0) return out;
        QFontMetricsF metrics(font_);
        QTextLayout layout(text_, font_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The last permitted line takes all the remaining text, not just what the layout would
            // put on it, so that eliding can show that more follows. With two lines allowed, this
            // branch runs once one line is stored; text that fits comes back without an ellipsis.
            if (out.size() == titleLines - 1) {
                out << metrics.elidedText(text_.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
                break;
            }
            out << text_.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return out;
    }
    QStringList shownLines() const { return lines(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // An empty title still counts as one line, which keeps its row from collapsing. The height
        // is rounded up, so two lines of 13.2 make 27 and the last is not cut.
        auto count = std::max<qsizetype>(1, lines(width).size());
        return static_cast<int>(std::ceil(count * QFontMetricsF(font_).lineSpacing()));
    }
    QSize sizeHint() const override {
        // The extra pixel leaves room for rounding, so a title given its natural width stays on
        // one line.
        int natural = static_cast<int>(std::ceil(QFontMetricsF(font_).horizontalAdvance(text_))) + 1;
        return {natural, heightForWidth(natural)};
    }
    QSize minimumSizeHint() const override { return {24, heightForWidth(24)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont font = font_;
        font.setStrikeOut(done_);
        p.setFont(font);
        p.setPen(done_ ? Theme::tertiary() : QColor(Qt::white));
        qreal lineHeight = QFontMetricsF(font_).lineSpacing();
        qreal y = 0;
        // Drawn as the text stands: titles are never markup.
        for (const QString& line : shownLines()) {
            p.drawText(QRectF(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    }

private:
    QFont font_;
    QString text_;
    bool done_ = false;
};

}  // namespace

TaskCard::TaskCard(const TaskItem& task, TaskStore& store, FocusStarter* focus, Preferences& prefs, Date now,
                   const Calendar& calendar, QWidget* parent)
    : QWidget(parent), store_(store), focus_(focus), prefs_(prefs) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(5);
    check_ = new TaskCheckBox(11, this);
    // The lambda reads task_ at the moment of the click, so it toggles the task last given to
    // setTask and not the one the card was built with.
    connect(check_, &QAbstractButton::clicked, this, [this] { store_.toggle(task_); });
    row->addWidget(check_, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(3);
    title_ = new CardTitle(this);
    text->addWidget(title_);
    chips_ = new TaskChips(this);
    chips_->setWrapping(true);
    text->addWidget(chips_);
    row->addLayout(text, 1);
    // Comes last because setTask uses the check box, title and chips created above.
    setTask(task, now, calendar);
}

void TaskCard::setTask(const TaskItem& task, Date now, const Calendar& calendar) {
    task_ = task;
    check_->setDone(task_.isDone);
    check_->setAccent(PanelStyle::accent(prefs_));
    // The cast relies on the constructor, which stores a CardTitle in title_; the member is a
    // plain QWidget pointer because that class is local to this file.
    static_cast<CardTitle*>(title_)->setTitle(qt(task_.title), task_.isDone);
    // A done task, or one without reminder, deadline or repeat rule, gets an empty list, which
    // also clears chips from an earlier call.
    bool showChips = !task_.isDone && (task_.remindAt || task_.deadline || task_.repeatRule);
    chips_->setChips(showChips ? TaskChips::forTask(task_, TaskRowContext::day, now, calendar)
                               : std::vector<TaskChipLook>{});
}

QString TaskCard::titleText() const {
    return static_cast<CardTitle*>(title_)->title();
}

QStringList TaskCard::titleLines() const {
    return static_cast<CardTitle*>(title_)->shownLines();
}

// Sizes are worked out in logical pixels with 6 of padding on each side, then scaled for the
// screen. A title 100 wide makes a capsule 112 wide, or 224 device pixels at a ratio of 2.
QPixmap TaskCard::dragPreview() const {
    QFont font = PanelStyle::font(11, QFont::Medium);
    QFontMetrics metrics(font);
    QString text = metrics.elidedText(qt(task_.title), Qt::ElideRight, 220);
    QSize size(metrics.horizontalAdvance(text) + 12, metrics.height() + 12);
    qreal dpr = devicePixelRatioF();
    QPixmap pixmap(size * dpr);
    // Must be set before the painter is opened, so that the drawing below can stay in logical
    // coordinates.
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.85f));
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 8, 8);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(6, 6, size.width() - 12, size.height() - 12), Qt::AlignCenter, text);
    return pixmap;
}

// The entries capture copies of the task and of the pointers, never the card itself, so they still
// work if the card is gone when one is chosen. The store and the preferences have to outlive the
// menu. Without a focus starter the focus entry is still listed but does nothing.
void TaskCard::fillContextMenu(QMenu& menu) {
    PanelMenuStyle::apply(menu);
    TaskStore* store = &store_;
    TaskItem task = task_;
    FocusStarter* focus = focus_;
    Preferences* prefs = &prefs_;
    menu.addAction(task.isDone ? QStringLiteral("Mark as Not Done") : QStringLiteral("Mark as Done"),
                   [store, task] { store->toggle(task); });
    menu.addAction(QStringLiteral("Focus on This"), [focus, prefs, task] {
        if (focus) focus->start(static_cast<double>(prefs->focusDefaultMinutes()), task.title);
    });
    menu.addSeparator();
    TaskPlanMenuItems::addTo(menu, task, store_);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete"), [store, task] { store->remove(task); });
}

void TaskCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::white(hovering_ ? 0.12 : 0.07));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

void TaskCard::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void TaskCard::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

void TaskCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressedAt_ = event->globalPosition().toPoint();
    QWidget::mousePressEvent(event);
}

void TaskCard::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    // The distance is the horizontal and vertical movement added up: with a threshold of 10, a
    // move of 6 and 3 is still a click, while 6 and 4 starts the drag.
    if ((event->globalPosition().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before the drag runs, since the release that ends it may not reach this card;
    // another drag then needs a new press.
    pressedAt_.reset();
    // The drop moves the card to another column: the board retires this one
    // only after the drag has returned.
    QPixmap preview = dragPreview();
    {
        TaskViewKit::BusyScope busy(this);
        CopyDrop::dragOut(this, TaskDragItem::makeMimeData(task_), preview);
    }
    // Enter and leave events may not arrive during a drag, so the hover state is taken from the
    // real cursor position.
    hovering_ = rect().contains(mapFromGlobal(QCursor::pos()));
    update();
}

void TaskCard::mouseReleaseEvent(QMouseEvent* event) {
    pressedAt_.reset();
    QWidget::mouseReleaseEvent(event);
}

void TaskCard::contextMenuEvent(QContextMenuEvent* event) {
    // Not a child of the card: an entry can take the card away while the menu runs.
    QMenu menu;
    fillContextMenu(menu);
    TaskViewKit::BusyScope busy(this);
    menu.exec(event->globalPos());
}

}  // namespace brimlet
