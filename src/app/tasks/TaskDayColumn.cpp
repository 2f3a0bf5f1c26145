/*
 * Shows one column of cards and plans the tasks dropped on it. setContent copies the tasks and
 * then runs buildCards, which keeps one card per task id for the first builtLimit_ tasks, and
 * updateHeading, which reads the resulting order_. Scrolling near the end raises that limit and
 * builds more. A drop only writes to the store; the column's own list changes through setContent
 * alone.
 */
#include "app/tasks/TaskDayColumn.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <unordered_set>

#include "app/kit/CopyDrop.h"
#include "app/kit/Haptics.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/tasks/TaskCard.h"
#include "app/tasks/TaskDragItem.h"
#include "app/tasks/TaskStore.h"
#include "app/tasks/TaskViewKit.h"

namespace brimlet {

namespace {

// The scrolled list of cards. Its minimum is what its cards need at the
// column's width, not the sum of their minimums at any width (a two-line
// title each), which stretched a full column far past its last card.
class ColumnBody : public QWidget {
public:
    QSize minimumSizeHint() const override {
        QLayout* list = layout();
        if (!list || !list->hasHeightForWidth()) return QWidget::minimumSizeHint();
        // Zero width leaves the column's width in charge; the height is what the cards need at the
        // present width.
        return {0, list->totalHeightForWidth(width())};
    }
};

}  // namespace

TaskDayColumn::TaskDayColumn(TaskStore& store, FocusStarter* focus, Preferences& prefs, QWidget* parent)
    : QWidget(parent), tap([] { Haptics::tap(); }), store_(store), focus_(focus), prefs_(prefs) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
    setFixedWidth(columnWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(7, 7, 7, 7);
    column->setSpacing(5);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(4);
    tray_ = new QLabel(Symbols::text("tray"), this);
    QFont trayFont = Symbols::font(12);
    tray_->setFont(trayFont);
    heading->addWidget(tray_);
    heading_ = TaskViewKit::label(QString(), 11, QFont::Bold, Qt::white, this);
    heading->addWidget(heading_);
    heading->addStretch(1);
    count_ = TaskViewKit::label(QString(), 9.5, QFont::Bold, Theme::tertiary(), this);
    heading->addWidget(count_);
    column->addLayout(heading);

    body_ = new ColumnBody;
    list_ = new QVBoxLayout(body_);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(4);
    placeholder_ = TaskViewKit::label(QString(), 10, QFont::Normal, Theme::tertiary(), body_);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setMinimumHeight(34);
    list_->addWidget(placeholder_);
    // Takes up the spare height below, so a few cards stay at the top. Cards are inserted between
    // the placeholder at index 0 and this stretch.
    list_->addStretch(1);
    scroll_ = TaskViewKit::scrollArea(body_, Qt::Vertical, this);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { scrolled(value); });
    column->addWidget(scroll_, 1);
}

void TaskDayColumn::setContent(const QString& title, std::optional<Date> day, const std::vector<TaskItem>& items,
                               Date now, const Calendar& calendar) {
    title_ = title;
    day_ = day;
    isToday_ = day && calendar.isSameDay(*day, now);
    now_ = now;
    calendar_ = calendar;
    items_.clear();
    items_.reserve(items.size());
    openCount_ = 0;
    // The views point into the caller's list, which does not change here.
    std::unordered_set<std::string_view> seen;
    seen.reserve(items.size());
    for (const auto& task : items) {
        // The first of two tasks with the same id wins: cards_ holds one card per id, and a repeat
        // would put that card in the list twice.
        if (!seen.insert(task.id).second) continue;
        // Counts the whole column, including tasks whose cards are not built yet.
        if (!task.isDone) ++openCount_;
        items_.push_back(task);
    }
    buildCards(true);
    updateHeading();
}

// Brings cards_ and the layout in line with the first tasks of items_: makes or updates cards,
// retires those no longer wanted, then reorders. With tasksChanged false, as after scrolling,
// existing cards are left as they are and only new ones are made.
void TaskDayColumn::buildCards(bool tasksChanged) {
    // Cards are built a batch at a time, more as the column is scrolled
    // towards its end: a long Inbox costs what can be seen of it.
    size_t count = std::min(items_.size(), builtLimit_);
    std::vector<std::string> order;
    order.reserve(count);
    std::unordered_set<std::string_view> kept;
    kept.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const TaskItem& task = items_[i];
        order.push_back(task.id);
        auto it = cards_.find(task.id);
        if (it == cards_.end())
            it = cards_.emplace(task.id, new TaskCard(task, store_, focus_, prefs_, now_, *calendar_, body_)).first;
        else if (tasksChanged)
            it->second->setTask(task, now_, *calendar_);
        // Views the map's own key, which stays put while other entries are added or erased.
        kept.insert(it->first);
    }
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (kept.contains(it->first)) {
            ++it;
            continue;
        }
        list_->removeWidget(it->second);
        TaskViewKit::retire(it->second);
        it = cards_.erase(it);
    }
    // An unchanged order leaves the layout alone. Otherwise the cards are all taken out first, so
    // that inserting them one by one from index 1 gives exactly the new order.
    if (order != order_) {
        for (const auto& id : order) list_->removeWidget(cards_.at(id));
        int index = 1;  // after the placeholder
        for (const auto& id : order) list_->insertWidget(index++, cards_.at(id));
        order_ = std::move(order);
    }
    for (const auto& id : order_) cards_.at(id)->show();
}

void TaskDayColumn::scrolled(int value) {
    if (builtLimit_ >= items_.size()) return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Builds the next batch once less than or just one viewport height is left to scroll: with a
    // maximum of 1000 and a viewport of 300, from 700 on. For 30 tasks the limit goes from 24 to
    // 48, and later calls return at once.
    if (value < bar->maximum() - scroll_->viewport()->height()) return;
    builtLimit_ += cardBatch;
    buildCards(false);
}

void TaskDayColumn::updateHeading() {
    QColor color = headingColor();
    tray_->setVisible(!day_);
    TaskViewKit::setTextColor(*tray_, color);
    heading_->setText(title_);
    TaskViewKit::setTextColor(*heading_, color);
    // Blank rather than 0 when nothing is open, even if done tasks are listed.
    count_->setText(openCount_ > 0 ? QString::number(openCount_) : QString());
    placeholder_->setText(placeholderText());
    placeholder_->setVisible(order_.empty());
    update();
}

QColor TaskDayColumn::headingColor() const {
    return isToday_ ? PanelStyle::accent(prefs_) : QColor(Qt::white);
}

QString TaskDayColumn::placeholderText() const {
    if (targeted_) return QStringLiteral("Drop here");
    return day_ ? QStringLiteral("Free") : QStringLiteral("Empty");
}

bool TaskDayColumn::showsPlaceholder() const {
    return order_.empty();
}

std::vector<TaskCard*> TaskDayColumn::cards() const {
    std::vector<TaskCard*> cards;
    for (const auto& id : order_) cards.push_back(cards_.at(id));
    return cards;
}

void TaskDayColumn::setTargeted(bool targeted) {
    if (targeted_ == targeted) return;
    targeted_ = targeted;
    // The placeholder's words depend on targeted_, and the update() in there repaints the fill and
    // border.
    updateHeading();
}

bool TaskDayColumn::dropTasks(const QMimeData& mime) {
    std::vector<std::string> ids = TaskDragItem::ids(mime, store_);
    if (ids.empty()) return false;
    // A copy, so that each id gets the same day even if scheduling leads back to setContent, which
    // replaces day_.
    std::optional<Date> day = day_;
    for (const auto& id : ids) store_.schedule(id, day);
    // Calling an empty std::function would throw, so tap may be cleared.
    if (tap) tap();
    return true;
}

void TaskDayColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF bounds = QRectF(rect());
    QColor accent = PanelStyle::accent(prefs_);
    QColor fill = accent;
    fill.setAlphaF(0.16f);
    p.setPen(Qt::NoPen);
    p.setBrush(targeted_ ? fill : Theme::cardFill());
    p.drawRoundedRect(bounds, 10, 10);
    if (!targeted_) return;
    QColor border = accent;
    border.setAlphaF(0.7f);
    p.setPen(QPen(border, 1.5));
    p.setBrush(Qt::NoBrush);
    // A pen 1.5 wide straddles its path; moving the path in by 0.75 keeps the outer edge on the
    // bounds, and the radius shrinks with it from 10 to 9.25.
    p.drawRoundedRect(bounds.adjusted(0.75, 0.75, -0.75, -0.75), 9.25, 9.25);
}

void TaskDayColumn::dragEnterEvent(QDragEnterEvent* event) {
    // The format is tested first, so a drag of another kind is never accepted as a copy. The
    // payload itself is read only on the drop.
    if (!event->mimeData()->hasFormat(QString::fromLatin1(TaskDragItem::mimeType)) || !CopyDrop::acceptAsCopy(*event))
        return event->ignore();
    setTargeted(true);
}

void TaskDayColumn::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasFormat(QString::fromLatin1(TaskDragItem::mimeType)) || !CopyDrop::acceptAsCopy(*event))
        event->ignore();
}

void TaskDayColumn::dragLeaveEvent(QDragLeaveEvent*) {
    setTargeted(false);
}

void TaskDayColumn::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the highlight has to be taken off here.
    setTargeted(false);
    if (!CopyDrop::acceptAsCopy(*event)) return;
    // Withdraws the acceptance just given when the payload names no task of the store.
    if (!dropTasks(*event->mimeData())) event->ignore();
}

}  // namespace brimlet
