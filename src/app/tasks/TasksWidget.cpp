/*
 * Lists the first few of today's open tasks on a card and lets them be ticked off. Everything
 * passes through refresh(), which runs on construction, on store changes, on showing and when the
 * clock reports stale content. It throws the old rows away and builds new ones, along with two
 * parallel vectors: titles_ for callers and ids_, through which toggleRow() turns a row index back
 * into a task.
 */
#include "app/tasks/TasksWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/kit/PanelStyle.h"
#include "app/kit/SectionTitle.h"
#include "app/kit/Theme.h"
#include "app/tasks/TaskCheckBox.h"
#include "app/tasks/TaskStore.h"
#include "app/tasks/TaskTitleText.h"
#include "app/tasks/TaskViewClock.h"
#include "app/tasks/TaskViewKit.h"
#include "core/tasks/TaskDates.h"
#include "core/tasks/TaskPlanner.h"

namespace brimlet {

using TaskViewKit::qt;

TasksWidget::TasksWidget(TaskStore& store, Preferences& prefs, QWidget* parent)
    : QWidget(parent), store_(store), prefs_(prefs) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(5);
    auto* heading = new QHBoxLayout;
    heading->addWidget(makeSectionTitle(QStringLiteral("Today")));
    heading->addStretch(1);
    count_ = TaskViewKit::label(QString(), 10.5, QFont::Medium, Theme::tertiary(), this);
    heading->addWidget(count_);
    column->addLayout(heading);
    rows_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(5);
    column->addWidget(rows_);
    empty_ = TaskViewKit::label(QString(), 11, QFont::Normal, Theme::tertiary(), this);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    column->addWidget(empty_, 1);
    // While rows are shown the empty label is hidden and this spacer takes the spare height,
    // keeping the rows at the top; when the label is visible, its stretch of 1 wins over the 0
    // here.
    column->addStretch(0);
    clock_ = new TaskViewClock(*this, [this] { refresh(); });
    connect(&store_, &TaskStore::tasksChanged, this, [this] { refresh(); });
    refresh();
}

void TasksWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();  // the day, or a reminder's time, may have passed while hidden
}

void TasksWidget::refresh() {
    std::vector<TaskItem> today = store_.openToday();
    Date now = store_.clock();
    Calendar calendar = store_.calendar();
    // Counts all of today's open tasks, not just the rows: with six open it says "6 left" above
    // four rows.
    count_->setText(today.empty() ? QString() : QStringLiteral("%1 left").arg(today.size()));
    // Few rows: rebuilt each time.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        // A click on a row's check box can lead back here while that click is still being handled,
        // so the row is hidden now and deleted later. Taking the item out of the layout leaves its
        // widget alive, hence the separate delete for the item.
        if (QWidget* w = item->widget()) TaskViewKit::retire(w);
        delete item;
    }
    titles_.clear();
    ids_.clear();
    for (size_t i = 0; i < today.size() && i < maxRows; ++i) {
        const TaskItem& task = today[i];
        auto* row = new QWidget(rows_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* check = new TaskCheckBox(11, row);
        check->setAccent(PanelStyle::accent(prefs_));
        // The index matches ids_ as filled by this same pass; both are replaced together on the
        // next refresh.
        connect(check, &QAbstractButton::clicked, this, [this, i] { toggleRow(i); });
        line->addWidget(check);
        auto* title = new TaskTitleText(PanelStyle::font(11.5, QFont::Medium), row);
        title->setText(qt(task.title));
        line->addWidget(title, 1);
        if (task.remindAt) {
            line->addSpacing(2);
            // A reminder strictly before now turns orange; one due exactly now keeps the quiet
            // colour.
            auto* time = TaskViewKit::label(qt(TaskDates::time(calendar).format(*task.remindAt)), 9.5, QFont::Medium,
                                            *task.remindAt < now ? PanelStyle::systemOrange() : Theme::tertiary(), row);
            line->addWidget(time);
        }
        rowsLayout_->addWidget(row);
        // A child added to a parent that is already visible stays hidden until shown, so this
        // makes the row appear at once.
        row->show();
        titles_.push_back(qt(task.title));
        ids_.push_back(task.id);
    }
    rows_->setVisible(!today.empty());
    if (today.empty()) {
        // Counted only when today is empty, to choose the wording: 3 gives "Nothing planned. 3 in
        // the Inbox."
        size_t inbox = TaskPlanner::inbox(store_.tasks(), calendar).size();
        empty_->setText(inbox > 0 ? QStringLiteral("Nothing planned. %1 in the Inbox.").arg(inbox)
                                  : QStringLiteral("Nothing to do. \U0001F389"));
    }
    empty_->setVisible(today.empty());
    // Gets the whole list, so the time of a task beyond the fourth row can also trigger a rebuild.
    clock_->follow(today, now, calendar);
}

QString TasksWidget::countText() const {
    return count_->text();
}

QString TasksWidget::emptyText() const {
    // The label keeps its old text while hidden, so visibility decides. It is tested relative to
    // this widget, which gives the right answer even when the widget itself is not on screen.
    return empty_->isVisibleTo(this) ? empty_->text() : QString();
}

std::vector<QString> TasksWidget::titles() const {
    return titles_;
}

void TasksWidget::toggleRow(size_t index) {
    // An index past the rows is ignored, and so is a row whose task the store no longer finds.
    if (index >= ids_.size()) return;
    if (const TaskItem* task = store_.task(ids_[index])) store_.toggle(*task);
}

void TasksWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PanelStyle::drawCard(p, QRectF(rect()));
}

}  // namespace brimlet
