#include "app/tasks/TaskListView.h"

#include <QEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "app/panel/PanelStyle.h"
#include "app/shell/EmptyPaneView.h"
#include "app/tasks/TaskRow.h"
#include "app/tasks/TaskStore.h"
#include "app/tasks/TaskViewKit.h"
#include "core/settings/Preferences.h"

namespace brimlet {

TaskListView::TaskListView(TaskRowContext context, TaskStore& store, FocusController* focus, Preferences& prefs,
                           QWidget* parent)
    : QWidget(parent), context_(context), store_(store), focus_(focus), prefs_(prefs) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    emptyHolder_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(emptyHolder_);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(emptyHolder_);

    // The rows are stacked by placeRows() rather than by a box layout: a
    // change moves only the rows whose place changed, with no layout items
    // to take out and put back for hundreds of rows.
    host_ = new QWidget;
    host_->installEventFilter(this);
    scroll_ = TaskViewKit::scrollArea(host_, Qt::Vertical, this);
    stack_->addWidget(scroll_);

    indicator_ = new QWidget(host_);
    indicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
    indicator_->setAutoFillBackground(true);
    indicator_->hide();
}

void TaskListView::setItems(const std::vector<TaskItem>& items, const EmptyState& empty, Date now,
                            const Calendar& calendar) {
    open_.clear();
    std::vector<const TaskItem*> done;
    for (const auto& task : items) {
        if (task.isDone)
            done.push_back(&task);
        else
            open_.push_back(task);
    }

    if (items.empty()) {
        if (!emptyView_ || !(empty == empty_)) {
            delete emptyView_;
            emptyView_ = new EmptyPaneView(empty.symbol, empty.title, empty.subtitle, emptyHolder_);
            emptyHolder_->layout()->addWidget(emptyView_);
        }
        empty_ = empty;
        stack_->setCurrentWidget(emptyHolder_);
    } else {
        empty_ = empty;
        stack_->setCurrentWidget(scroll_);
    }

    std::vector<std::string> order;
    order.reserve(items.size());
    std::set<std::string> seen;
    auto place = [&](const TaskItem& task, bool movable) {
        if (!seen.insert(task.id).second) return;  // an id listed twice shows once
        order.push_back(task.id);
        auto it = rows_.find(task.id);
        TaskRow* row;
        if (it == rows_.end()) {
            row = new TaskRow(task, context_, store_, focus_, prefs_, now, calendar, host_);
            rows_.emplace(task.id, row);
        } else {
            row = it->second;
            row->setTask(task, now, calendar);  // also when equal: the chips follow the clock
        }
        if (movable) {
            row->onDragBegin = [this](TaskRow& r) { beginReorder(r); };
            row->onDragMove = [this](QPoint p) { moveReorder(p); };
            row->onDragEnd = [this](QPoint p) { endReorder(p); };
        } else {
            row->onDragBegin = nullptr;
            row->onDragMove = nullptr;
            row->onDragEnd = nullptr;
        }
    };
    for (const auto& task : open_) place(task, true);
    for (const TaskItem* task : done) place(*task, false);

    // Rows whose task left: out of sight now, deleted on a later turn (the
    // row may be the sender of the change that retired it).
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        it->second->hide();
        TaskViewKit::retire(it->second);
        it = rows_.erase(it);
    }
    order_ = std::move(order);
    placeRows();
    for (const auto& id : order_) {
        TaskRow* row = rows_.at(id);
        if (row->isHidden()) row->show();
    }
}

void TaskListView::placeRows() {
    int width = host_->width();
    int y = 0;
    for (const auto& id : order_) {
        TaskRow* row = rows_.at(id);
        int height = std::max(row->minimumHeight(), row->sizeHint().height());
        row->setGeometry(0, y, width, height);  // nothing happens for a row that stays put
        y += height + rowSpacing;
    }
    int total = std::max(0, y - rowSpacing);
    if (host_->minimumHeight() != total) host_->setMinimumHeight(total);
}

bool TaskListView::eventFilter(QObject* watched, QEvent* event) {
    // A new width, or a row asking for another height (renaming).
    if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) placeRows();
    return QWidget::eventFilter(watched, event);
}

bool TaskListView::showsEmptyState() const {
    return stack_->currentWidget() == emptyHolder_;
}

TaskRow* TaskListView::row(const std::string& id) const {
    auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : it->second;
}

std::vector<TaskRow*> TaskListView::rowsInOrder() const {
    std::vector<TaskRow*> rows;
    for (const auto& id : order_) rows.push_back(rows_.at(id));
    return rows;
}

void TaskListView::beginReorder(const TaskRow& row) {
    draggedID_ = row.task().id;
    QPalette palette = indicator_->palette();
    palette.setColor(QPalette::Window, PanelStyle::accent(prefs_));
    indicator_->setPalette(palette);
}

size_t TaskListView::gapAt(QPoint global) const {
    QPoint local = host_->mapFromGlobal(global);
    size_t gap = 0;
    for (const auto& task : open_) {
        TaskRow* r = row(task.id);
        if (!r) break;
        if (local.y() < r->geometry().center().y()) return gap;
        ++gap;
    }
    return gap;
}

void TaskListView::placeIndicator(size_t gap) {
    int y = 0;
    if (gap < open_.size()) {
        if (TaskRow* r = row(open_[gap].id)) y = r->geometry().top() - 1;
    } else if (!open_.empty()) {
        if (TaskRow* r = row(open_.back().id)) y = r->geometry().bottom() + 1;
    }
    indicator_->setGeometry(22, std::max(0, y - 1), host_->width() - 28, 2);
    indicator_->show();
    indicator_->raise();
}

void TaskListView::moveReorder(QPoint global) {
    if (!draggedID_) return;
    placeIndicator(gapAt(global));
}

void TaskListView::endReorder(QPoint global) {
    indicator_->hide();
    if (!draggedID_) return;
    std::string id = *draggedID_;
    draggedID_.reset();
    // The task the drag started with, wherever the list has it now.
    std::optional<size_t> from;
    for (size_t i = 0; i < open_.size(); ++i)
        if (open_[i].id == id) from = i;
    if (!from) return;
    size_t gap = gapAt(global);
    if (gap == *from || gap == *from + 1) return;
    std::vector<TaskItem> shown = open_;
    store_.reorder(shown, {*from}, gap);
}

}  // namespace brimlet
