/*
 * Shows the Inbox and the coming days as columns that are created once and refilled by refresh().
 * A refresh reads the store's clock, calendar and tasks, hands each column its own list, then
 * gives the clock all the listed tasks so that it can call refresh() again when one of them goes
 * stale.
 */
#include "app/tasks/TaskWeekBoard.h"

#include <QHBoxLayout>
#include <QScrollArea>

#include "app/tasks/TaskDayColumn.h"
#include "app/tasks/TaskStore.h"
#include "app/tasks/TaskViewClock.h"
#include "app/tasks/TaskViewKit.h"
#include "core/tasks/TaskDates.h"
#include "core/tasks/TaskPlanner.h"

namespace brimlet {

TaskWeekBoard::TaskWeekBoard(TaskStore& store, FocusStarter* focus, Preferences& prefs, QWidget* parent)
    : QWidget(parent), store_(store) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Has no parent yet; the scroll area takes ownership of it below.
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 2);
    row->setSpacing(8);
    for (int i = 0; i < columnCount; ++i) {
        auto* column = new TaskDayColumn(store_, focus, prefs, host);
        row->addWidget(column);
        columns_.push_back(column);
    }
    row->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = TaskViewKit::scrollArea(host, Qt::Horizontal, this);
    layout->addWidget(scroll);
    clock_ = new TaskViewClock(*this, [this] { refresh(); });
    // A hidden board skips store changes, as showEvent() rebuilds it from the current state
    // anyway.
    connect(&store_, &TaskStore::tasksChanged, this, [this] {
        if (isVisible()) refresh();
    });
    // Built when first shown (showEvent), not behind another mode.
}

void TaskWeekBoard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void TaskWeekBoard::refresh() {
    Date now = store_.clock();
    Calendar calendar = store_.calendar();
    const auto& tasks = store_.tasks();
    std::vector<TaskItem> shown = TaskPlanner::inbox(tasks, calendar);
    columns_[0]->setContent(QStringLiteral("Inbox"), std::nullopt, shown, now, calendar);
    std::vector<Date> days = TaskPlanner::days(now, columnCount - 1, calendar);
    // Column 0 is the Inbox, so day i goes to column i + 1: with 8 columns, days 0 to 6 fill
    // columns 1 to 7.
    for (size_t i = 0; i < days.size() && i + 1 < columns_.size(); ++i) {
        std::vector<TaskItem> onDay = TaskPlanner::tasksOn(days[i], tasks, now, calendar);
        columns_[i + 1]->setContent(TaskViewKit::qt(TaskDates::column(days[i], now, calendar)), days[i], onDay, now,
                                    calendar);
        // Moving empties onDay, so this has to come after setContent() has been given it.
        shown.insert(shown.end(), std::make_move_iterator(onDay.begin()), std::make_move_iterator(onDay.end()));
    }
    clock_->follow(shown, now, calendar);
}

}  // namespace brimlet
