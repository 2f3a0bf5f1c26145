#pragma once

#include <QWidget>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/tasks/TaskRowContext.h"
#include "core/storage/Date.h"
#include "core/tasks/TaskItem.h"
#include "core/text/Calendar.h"

class QScrollArea;
class QStackedLayout;

namespace brimlet {

class FocusStarter;
class Preferences;
class TaskRow;
class TaskStore;

// A list of task rows: the open tasks, which can be reordered by dragging,
// then the done ones; an empty state when there is nothing. Only the rows in
// and near the visible part are built (a long list costs what fits on the
// screen); they keep their widgets by task id across updates and scrolling,
// so hover and renaming survive.
class TaskListView : public QWidget {
    Q_OBJECT
public:
    struct EmptyState {
        std::string symbol;
        QString title;
        QString subtitle;
        friend bool operator==(const EmptyState&, const EmptyState&) = default;
    };

    TaskListView(TaskRowContext context, TaskStore& store, FocusStarter* focus, Preferences& prefs,
                 QWidget* parent = nullptr);

    void setItems(const std::vector<TaskItem>& items, const EmptyState& empty, Date now, const Calendar& calendar);

    bool showsEmptyState() const;
    const EmptyState& emptyState() const { return empty_; }
    // The built rows: those in and near the visible part.
    TaskRow* row(const std::string& id) const;
    std::vector<TaskRow*> rowsInOrder() const;
    // How many tasks the list holds, built or not.
    size_t itemCount() const { return shown_.size(); }
    QScrollArea* scrollArea() const { return scroll_; }

    // Reordering: the drag remembers the id it started with; the drop moves
    // that task to the gap under the pointer in the list shown then.
    void beginReorder(const TaskRow& row);
    void moveReorder(QPoint global);
    void endReorder(QPoint global);
    const std::optional<std::string>& draggedID() const { return draggedID_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int rowSpacing = 2;
    // Builds, places and retires rows for the part of the list in view.
    void placeRows(bool tasksChanged);
    bool seen(std::string_view id) const;
    int pitch() const { return rowHeight_ + rowSpacing; }
    size_t gapAt(QPoint global) const;
    void placeIndicator(size_t gap);

    TaskRowContext context_;
    TaskStore& store_;
    FocusStarter* focus_;
    Preferences& prefs_;
    EmptyState empty_;
    std::vector<TaskItem> shown_;  // every task as listed: the open ones first
    size_t openCount_ = 0;         // the open tasks lead shown_; they can be reordered
    Date now_;
    std::optional<Calendar> calendar_;
    int rowHeight_ = 28;              // every row is one line; raised when a row asks for more
    std::vector<std::string> order_;  // the built rows, in list order
    std::map<std::string, TaskRow*> rows_;
    std::optional<std::string> draggedID_;

    QStackedLayout* stack_;
    QWidget* emptyHolder_;
    QWidget* emptyView_ = nullptr;
    QScrollArea* scroll_;
    QWidget* host_;
    QWidget* indicator_;
};

}  // namespace brimlet
