#include "app/tasks/TaskListView.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

#include "app/kit/EmptyPaneView.h"
#include "app/kit/PanelStyle.h"
#include "app/tasks/TaskRow.h"
#include "app/tasks/TaskStore.h"
#include "app/tasks/TaskViewKit.h"
#include "core/settings/Preferences.h"

namespace brimlet {

TaskListView::TaskListView(TaskRowContext context, TaskStore& store, FocusStarter* focus, Preferences& prefs,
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
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRows(false); });
}

void TaskListView::setItems(const std::vector<TaskItem>& items, const EmptyState& empty, Date now,
                            const Calendar& calendar) {
    shown_.clear();
    shown_.reserve(items.size());
    std::vector<const TaskItem*> done;
    std::unordered_set<std::string_view> seen;
    seen.reserve(items.size());
    for (const auto& task : items) {
        if (!seen.insert(task.id).second) continue;  // an id listed twice shows once
        if (task.isDone)
            done.push_back(&task);
        else
            shown_.push_back(task);
    }
    openCount_ = shown_.size();
    for (const TaskItem* task : done) shown_.push_back(*task);
    now_ = now;
    calendar_ = calendar;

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
    placeRows(true);
}

void TaskListView::placeRows(bool tasksChanged) {
    int total = shown_.empty() ? 0 : static_cast<int>(shown_.size()) * pitch() - rowSpacing;
    if (host_->minimumHeight() != total) host_->setMinimumHeight(total);

    // The rows in view and one screen above and below it.
    int viewTop = scroll_->verticalScrollBar()->value();
    int screen = std::max(scroll_->viewport()->height(), 200);
    auto first = static_cast<size_t>(std::max(0, (viewTop - screen) / pitch()));
    size_t last = std::min(shown_.size(), static_cast<size_t>((viewTop + 2 * screen) / pitch() + 1));
    first = std::min(first, last);

    std::vector<std::string> order;
    order.reserve(last - first);
    std::unordered_set<std::string_view> kept;
    kept.reserve(last - first);
    int width = host_->width();
    int tallest = rowHeight_;
    for (size_t i = first; i < last; ++i) {
        const TaskItem& task = shown_[i];
        bool movable = i < openCount_;
        auto it = rows_.find(task.id);
        TaskRow* row;
        if (it == rows_.end()) {
            row = new TaskRow(task, context_, store_, focus_, prefs_, now_, *calendar_, host_);
            rows_.emplace(task.id, row);
        } else {
            row = it->second;
            // Also when equal: the chips follow the clock. Scrolling alone changes no task.
            if (tasksChanged) row->setTask(task, now_, *calendar_);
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
        tallest = std::max({tallest, row->minimumHeight(), row->sizeHint().height()});
        row->setGeometry(0, static_cast<int>(i) * pitch(), width,
                         rowHeight_);  // nothing happens for a row that stays put
        if (row->isHidden()) row->show();
        order.push_back(task.id);
        kept.insert(rows_.find(task.id)->first);
    }

    // Rows out of view or whose task left: out of sight now, deleted on a
    // later turn (the row may be the sender of the change that retired it).
    // A row being renamed stays while its task is listed.
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (kept.contains(it->first) || (it->second->isEditing() && seen(it->first))) {
            ++it;
            continue;
        }
        it->second->hide();
        TaskViewKit::retire(it->second);
        it = rows_.erase(it);
    }
    order_ = std::move(order);
    if (tallest != rowHeight_) {
        rowHeight_ = tallest;
        placeRows(false);
    }
}

bool TaskListView::seen(std::string_view id) const {
    return std::any_of(shown_.begin(), shown_.end(), [&](const TaskItem& task) { return task.id == id; });
}

bool TaskListView::eventFilter(QObject* watched, QEvent* event) {
    // A new width, or a row asking for another height (renaming).
    if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeRows(false);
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
    // The gap before the first open row whose middle lies below the pointer.
    int y = host_->mapFromGlobal(global).y();
    int before = y - rowHeight_ / 2;
    if (before <= 0) return 0;
    auto gap = static_cast<size_t>((before + pitch() - 1) / pitch());
    return std::min(gap, openCount_);
}

void TaskListView::placeIndicator(size_t gap) {
    int y = 0;
    if (gap < openCount_)
        y = static_cast<int>(gap) * pitch() - 1;
    else if (openCount_ > 0)
        y = static_cast<int>(openCount_) * pitch() - rowSpacing + 1;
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
    for (size_t i = 0; i < openCount_; ++i)
        if (shown_[i].id == id) from = i;
    if (!from) return;
    size_t gap = gapAt(global);
    if (gap == *from || gap == *from + 1) return;
    std::vector<TaskItem> shown(shown_.begin(), shown_.begin() + static_cast<std::ptrdiff_t>(openCount_));
    store_.reorder(shown, {*from}, gap);
}

}  // namespace brimlet
